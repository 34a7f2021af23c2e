// Where the desktop program lists its plug-ins from. Started by hand, it is
// the working folder, as it always was. Started from the desktop's menu
// (whose entry passes --user-minds, since the menu starts programs in the
// home folder, where no plug-ins belong) it is the user's own folder of
// minds, $XDG_DATA_HOME/quarvex/minds, made on first start with copies of
// the sample mind so that the New dialog has something to offer.
#pragma once

#include <string>

namespace quarvex {

// The minds folder in the user's data folder (see userDataFolder); empty
// when neither variable tells an absolute folder.
std::string userMindsFolder(const char* xdgDataHome, const char* home);

struct TMindsFolder {
    bool created = false;  // made now, with the copies
    std::string problem;   // empty: ready (it may still hold no plug-in)
};

// Makes `folder` when it is not there yet, with a copy of each of the
// sample minds (grellox.so and its three coloured copies, as the sample
// battle has them) found in `sampleFolders`, the first place that holds a
// file winning. A folder that is already there is left as it is: what the
// user removed from it stays removed.
TMindsFolder prepareMindsFolder(const std::string& folder, const std::string& sampleMind,
                                const std::string& sampleBattleFolder);

}  // namespace quarvex
