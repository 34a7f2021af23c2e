//! @NAME@ - a Quarvex mind, in Rust.
//!
//! Quarvex calls `mind` once per tick for each robot of this kind, with the
//! robot's brain block: senses to read, memory to keep, commands to write
//! (`Brain` below; quarvex_brain.h says what every word means). This one
//! walks, turns when it is blocked, and attacks any robot of another colour
//! it sees.
//!
//! One loaded copy of this library serves every robot of its kind, so keep
//! whatever a robot must remember in its own block's memory words, never in
//! statics. Rust never fuses two float operations into one, so the same
//! battle gives the same result on every machine, as with Quarvex itself.

use std::os::raw::c_void;

/// The offsets that quarvex_brain.h asserts, read from it by build.rs.
// Older compilers (Debian 12's rustc 1.63) do not count a use inside
// `const _` as a use: without this they warn that these are never used.
#[allow(dead_code)]
mod header {
    include!(concat!(env!("OUT_DIR"), "/header_offsets.rs"));
}

/// One word of the mind's free memory: use whichever view suits.
#[repr(C)]
#[derive(Clone, Copy)]
pub union Word {
    pub f: f32,
    pub i: i32,
    pub u: u32,
}

/// The brain block: 108 words of 4 bytes, laid out as quarvex_brain.h's
/// QuarvexBrain (checked below when this compiles).
#[repr(C)]
pub struct Brain {
    // Senses: written by Quarvex, read by the mind.
    pub nrg: f32,     // own energy after this tick's upkeep
    pub vel: f32,     // length of the last successful move of the previous tick, 0 none
    pub senang: f32,  // bearing of the sighted robot relative to own heading, in (-0.8, 0.8)
    pub sencol: f32,  // sighted robot's colour (0x00BBGGRR) as a float
    pub hitby: f32,   // slot of the robot whose attack took 6 energy last tick, -1 none
    pub sendist: f32, // distance to the sighted robot; 50000 = nothing sighted this tick
    pub col: f32,     // own colour as a float
    pub senid: f32,   // slot of the sighted robot
    pub hit: f32,     // 1 if attacked for 6 energy last tick, else 0
    pub sennrg: f32,  // sighted robot's energy when it was sighted
    pub sensrc: f32,  // 1 if the sighted robot is an energy source
    pub ear: f32,     // value signalled to this robot last tick, 0 none
    pub dir: f32,     // own heading, radians from +x towards +y
    // The mind's own memory, kept from tick to tick.
    pub memory: [Word; 87],
    // Commands: written by the mind, carried out after the call.
    pub fwd: i32,     // move n pixels along the heading (n > 0)
    pub back: i32,    // move n pixels backwards; tried only when fwd <= 0
    pub strafep: i32, // sidestep n pixels to heading + 90 degrees
    pub strafem: i32, // sidestep n pixels to heading - 90 degrees; only when strafep <= 0
    pub turnp: f32,   // turn by +a radians (a > 0), costs a energy
    pub turnm: f32,   // turn by -a radians; tried only when turnp <= 0
    pub newcol: i32,  // new own colour 0x00BBGGRR, 0 = no change; costs 2
    pub act: i32,     // -1 attack the sighted robot, other non-zero: signal it
}

/// sendist when nothing is in sight this tick.
pub const NOTHING_SIGHTED: f32 = 50000.0;
/// The act that attacks (or feeds on) the sighted robot.
pub const ACT_ATTACK: i32 = -1;

// ---- the layout, checked against the header when this compiles ----------
//
// Each field's offset is measured, not computed: a block of zeros with only
// that field set to a value whose first byte is not zero, seen as bytes; the
// first byte that is not zero is where the field starts.

#[allow(dead_code)] // used only inside `const _` (see `mod header`)
const ZERO: Brain = Brain {
    nrg: 0.0, vel: 0.0, senang: 0.0, sencol: 0.0, hitby: 0.0, sendist: 0.0, col: 0.0,
    senid: 0.0, hit: 0.0, sennrg: 0.0, sensrc: 0.0, ear: 0.0, dir: 0.0,
    memory: [Word { u: 0 }; 87],
    fwd: 0, back: 0, strafep: 0, strafem: 0, turnp: 0.0, turnm: 0.0, newcol: 0, act: 0,
};

// 0x3f800001: its first byte in memory (little-endian) is 1.
#[allow(dead_code)]
const MARK_F: f32 = 1.000_000_1;

macro_rules! offset_in_brain {
    ($field:ident, $mark:expr) => {{
        let mut b = ZERO;
        b.$field = $mark;
        let bytes: [u8; core::mem::size_of::<Brain>()] = unsafe { core::mem::transmute(b) };
        let mut at = 0;
        while at < bytes.len() && bytes[at] == 0 {
            at += 1;
        }
        at
    }};
}

macro_rules! check_offsets {
    ($($field:ident = $header:ident, $mark:expr;)*) => {
        $(const _: () = assert!(offset_in_brain!($field, $mark) == header::$header,
                                "Brain does not match quarvex_brain.h");)*
    };
}

const _: () = assert!(core::mem::size_of::<Brain>() == header::BRAIN_SIZE, "Brain is not 432 bytes");
const _: () = assert!(core::mem::size_of::<Word>() == 4 && core::mem::align_of::<Brain>() == 4);
check_offsets! {
    nrg = NRG, MARK_F; vel = VEL, MARK_F; senang = SENANG, MARK_F; sencol = SENCOL, MARK_F;
    hitby = HITBY, MARK_F; sendist = SENDIST, MARK_F; col = COL, MARK_F; senid = SENID, MARK_F;
    hit = HIT, MARK_F; sennrg = SENNRG, MARK_F; sensrc = SENSRC, MARK_F; ear = EAR, MARK_F;
    dir = DIR, MARK_F; memory = MEMORY, [Word { u: 1 }; 87];
    fwd = FWD, 1; back = BACK, 1; strafep = STRAFEP, 1; strafem = STRAFEM, 1;
    turnp = TURNP, MARK_F; turnm = TURNM, MARK_F; newcol = NEWCOL, 1; act = ACT, 1;
}

// ---- drawing for the author (quarvex_brain.h's quarvex_debug_*) ------------
//
// The host exports quarvex_debug_v1; Rust has no weak references, so it is
// looked up once with dlsym. Where no host exports it (an older Quarvex,
// --check-mind's trial call) the calls do nothing.
mod debug {
    use super::Brain;
    use std::os::raw::{c_char, c_void};
    use std::sync::atomic::{AtomicUsize, Ordering};

    type DebugFn = unsafe extern "C" fn(*mut c_void, i32, f32, f32, f32, f32, i32, *const c_char);
    const LINE: i32 = 1;
    #[allow(dead_code)]
    const CIRCLE: i32 = 2;
    const TEXT: i32 = 3;

    extern "C" {
        fn dlsym(handle: *mut c_void, symbol: *const c_char) -> *mut c_void;
    }

    // 0: not looked up yet; 1: no host listens; else the function.
    static HOST: AtomicUsize = AtomicUsize::new(0);

    fn host() -> Option<DebugFn> {
        let mut at = HOST.load(Ordering::Relaxed);
        if at == 0 {
            // RTLD_DEFAULT is the null handle.
            let found = unsafe { dlsym(std::ptr::null_mut(), b"quarvex_debug_v1\0".as_ptr() as *const c_char) };
            at = if found.is_null() { 1 } else { found as usize };
            HOST.store(at, Ordering::Relaxed);
        }
        if at == 1 {
            None
        } else {
            Some(unsafe { std::mem::transmute::<usize, DebugFn>(at) })
        }
    }

    fn call(b: &mut Brain, kind: i32, n: [f32; 4], colour: i32, text: *const c_char) {
        if let Some(f) = host() {
            unsafe { f(b as *mut Brain as *mut c_void, kind, n[0], n[1], n[2], n[3], colour, text) }
        }
    }

    /// A line from (f1, r1) to (f2, r2), pixels ahead and to the right.
    pub fn line(b: &mut Brain, f1: f32, r1: f32, f2: f32, r2: f32, colour: i32) {
        call(b, LINE, [f1, r1, f2, r2], colour, std::ptr::null());
    }

    /// A circle round (f, r).
    #[allow(dead_code)]
    pub fn circle(b: &mut Brain, f: f32, r: f32, radius: f32, colour: i32) {
        call(b, CIRCLE, [f, r, radius, 0.0], colour, std::ptr::null());
    }

    /// A few words; 128 bytes a tick are kept.
    pub fn text(b: &mut Brain, words: &str) {
        let mut buffer = [0u8; 129];
        let n = words.len().min(128);
        buffer[..n].copy_from_slice(&words.as_bytes()[..n]);
        call(b, TEXT, [0.0; 4], 0, buffer.as_ptr() as *const c_char);
    }
}

// ---- the mind ------------------------------------------------------------

/// Pixels per tick; every pixel tried costs 0.5 energy, blocked or not.
const STEP: i32 = 2;
/// How far to turn (radians, 1 energy each) after a tick spent blocked: a
/// little more for every further blocked tick, so a corner does not trap it.
const TURN_WHEN_BLOCKED: f32 = 0.5;
/// The memory word that counts the ticks in a row this robot was blocked.
const BLOCKED_TICKS: usize = 0;

fn think(b: &mut Brain) {
    // sendist is 50000 when nothing is in sight this tick; the other
    // sighting words then still hold an older sighting.
    let sighted = b.sendist < NOTHING_SIGHTED;

    // For you, not for the battle: a line the way it faces and a word on
    // what it does, shown over the arena (Ctrl+D in the program and the
    // viewer) and kept in the trace and the replay. Pixels ahead and to the
    // right: a line to what it sees runs to (sendist * senang.cos(),
    // sendist * senang.sin()).
    debug::line(b, 0.0, 0.0, 10.0 * STEP as f32, 0.0, 0x0000FF);
    debug::text(b, if sighted && b.sencol != b.col { "biting" } else { "walking" });

    if sighted && b.sencol != b.col {
        // Another colour: bite it. An attack reaches whatever is in sight,
        // takes 6 energy from it (all of it when it has 6 or less) and gives
        // them to us; standing still meanwhile costs nothing and keeps it in
        // sight, where turning or moving would cost energy.
        b.act = ACT_ATTACK;
        return;
    }

    // vel is how far the last move went: 0 means blocked (or the first tick).
    // The memory words are a union: reading one is unsafe only in that any
    // bits make some value.
    if b.vel == 0.0 {
        let blocked = unsafe { b.memory[BLOCKED_TICKS].i } + 1;
        b.memory[BLOCKED_TICKS].i = blocked;
        b.turnp = TURN_WHEN_BLOCKED * blocked.min(4) as f32;
    } else {
        b.memory[BLOCKED_TICKS].i = 0;
    }

    // Someone attacked us last tick and we cannot see them: look round.
    if b.hit != 0.0 && !sighted {
        b.turnm = 0.3;
    }

    b.fwd = STEP;
}

/// The entry Quarvex calls: `block` points at this robot's brain block, valid
/// for this call only (it moves when a robot before it dies).
///
/// # Safety
/// Quarvex passes a 432-byte, 4-byte aligned block that nothing else touches
/// during the call.
#[no_mangle]
pub unsafe extern "C" fn mind(block: *mut c_void) {
    think(&mut *(block as *mut Brain));
}
