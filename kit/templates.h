// The files --new-mind writes, as kept in kit/templates/. Each holds @NAME@
// where the mind's name goes; the build embeds them in the runner, each
// ending in a NUL.
#pragma once

namespace quarvex {

extern const unsigned char kTemplate_mind_c[];
extern const unsigned char kTemplate_mind_cpp[];
extern const unsigned char kTemplate_CMakeLists_txt[];
extern const unsigned char kTemplate_battle_json[];
extern const unsigned char kTemplate_Cargo_toml[];
extern const unsigned char kTemplate_build_rs[];
extern const unsigned char kTemplate_lib_rs[];

}  // namespace quarvex
