#pragma once

// A small synchronous animation routine and its easing functions.

#include <cstdint>
#include <functional>

// Maps the linear progress 0..1 of an animation to the eased progress.
using TEasingFunction = double (*)(double t);
// Called once per frame with the eased progress.
using TAnimationAction = std::function<void(double AProgress)>;

// The identity: the progress unchanged.
double EaseLinear(double t);

// Runs an animation of ADuration milliseconds in the caller's thread and returns when it is
// over. The action is called once per frame with AEasing(elapsed / duration): the first frame
// at progress 0 (after one wait when AWaitFirst is set), then one frame after each wait of
// AInterval milliseconds (shortened to what is left of the duration), the last at exactly 1.0.
// A frame is never repeated: an interval of 0 or less waits one millisecond between frames.
// Time is read and waited through the installed clock; on the main thread each wait first lets
// the queued events other than user input run, so that every frame reaches the display while
// user input waits. A duration of 0 or less is a programming error (nothing is called).
void Animate(TEasingFunction AEasing, int ADuration, int AInterval, bool AWaitFirst, const TAnimationAction &AAction);
