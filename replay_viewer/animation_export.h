// Pictures of a replay for elsewhere: one tick as PNG, a range of ticks as
// an animated WebP (lossless, so every pixel is the arena's own).
#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace quarvex::replay {

// How long each tick shows in an animation: 25 ticks a second, as at 1x.
inline constexpr int kAnimationFrameMs = 40;

// Frames are asked for by number, 0..count-1, each shown frameMs
// milliseconds. Returns an error message, empty on success.
QString writeAnimatedWebP(const QString& path, int count, int frameMs, const std::function<QImage(int)>& frame);

}  // namespace quarvex::replay
