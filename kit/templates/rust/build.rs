// Reads the brain block's layout from Quarvex's C header, so that
// src/lib.rs can check its own struct against it when it compiles: every
// offset the header asserts becomes a constant in header_offsets.rs.
use std::env;
use std::fs;
use std::path::PathBuf;

// Where --new-mind found the header; QUARVEX_BRAIN_H names another.
const HEADER: &str = @HEADER@;

fn main() {
    println!("cargo:rerun-if-env-changed=QUARVEX_BRAIN_H");
    let header = env::var("QUARVEX_BRAIN_H").unwrap_or_else(|_| HEADER.to_string());
    println!("cargo:rerun-if-changed={}", header);
    let text = fs::read_to_string(&header)
        .unwrap_or_else(|e| panic!("cannot read {}: {} (set QUARVEX_BRAIN_H to quarvex_brain.h)", header, e));

    let mut out = String::new();
    let mut offsets = 0;
    for line in text.lines() {
        let line = line.trim();
        // QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, nrg) == 0, "nrg at 0");
        if let Some(rest) = line.strip_prefix("QUARVEX_BRAIN_ASSERT(offsetof(QuarvexBrain, ") {
            let (field, rest) = rest.split_once(')').expect("an offsetof line of quarvex_brain.h");
            let value = rest.trim_start().trim_start_matches("==").split(',').next().unwrap_or("").trim();
            let offset: usize = value.parse().unwrap_or_else(|_| panic!("{}: no offset in: {}", header, line));
            out += &format!("pub const {}: usize = {};\n", field.trim().to_uppercase(), offset);
            offsets += 1;
        }
        // #define QUARVEX_BRAIN_SIZE 432
        if let Some(value) = line.strip_prefix("#define QUARVEX_BRAIN_SIZE ") {
            out += &format!("pub const BRAIN_SIZE: usize = {};\n", value.trim());
        }
    }
    if offsets == 0 {
        panic!("{} holds no offsets of the brain block", header);
    }
    let path = PathBuf::from(env::var("OUT_DIR").unwrap()).join("header_offsets.rs");
    fs::write(&path, out).unwrap_or_else(|e| panic!("cannot write {}: {}", path.display(), e));
}
