#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Color.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <vector>

// A busy sign: DotCount dots of DotSize pixels running round a circle.
//
// One cycle lasts AnimationTime milliseconds, then RestartDelay milliseconds without dots,
// then the next cycle starts. In a cycle dot i (from 0) starts i × Stagger milliseconds
// late, Stagger = AnimationTime div (4 × DotCount), and runs once round the circle in Run =
// AnimationTime − (DotCount − 1) × Stagger milliseconds, clockwise from the top, slow at the
// start and the end: at progress p (0 to 1) of its run it stands at the angle
// 360° × (1 − cos(π p)) / 2. Before its start a dot waits at the top, after its end it stays
// there. The circle is centred in the control with the radius (min(width, height) − DotSize) / 2.
//
// While Active, the control redraws every FrameStep milliseconds on the injectable clock's
// timer (TClockTimer), measuring the time from the moment it became active on that clock.
class TActivityIndicator : public QWidget
{
public:
    static constexpr int64_t FrameStep = 40;

    struct TDots
    {
        int DotCount = 6;
        int DotSize = 8;
        int64_t AnimationTime = 5000;
        int64_t RestartDelay = 100;
    };

    explicit TActivityIndicator(QWidget *AParent = nullptr);
    ~TActivityIndicator() override;

    // 6 dots of 8 pixels, cycles of 5000 ms, 100 ms between two.
    int DotCount() const { return m_dots.DotCount; }
    void SetDotCount(int AValue);
    int DotSize() const { return m_dots.DotSize; }
    void SetDotSize(int AValue);
    int64_t AnimationTime() const { return m_dots.AnimationTime; }
    void SetAnimationTime(int64_t AValue);
    int64_t RestartDelay() const { return m_dots.RestartDelay; }
    void SetRestartDelay(int64_t AValue);
    // The dots' colour (white).
    TColor DotColor() const { return m_dotColor; }
    void SetDotColor(TColor AValue);
    // Transparent: nothing is drawn behind the dots (on).
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool AValue);

    // Running (off). Becoming active starts a cycle.
    bool Active() const { return m_timer.IsActive(); }
    void SetActive(bool AValue);

    // Milliseconds since the control became active (0 when not active).
    int64_t Elapsed() const;
    // The centres of the dots shown now (none when inactive or between two cycles).
    std::vector<QPointF> Dots() const;
    // The centres of the dots AElapsed milliseconds into the animation, in an area of ASize.
    static std::vector<QPointF> DotCentres(const TDots &ADots, const QSizeF &ASize, int64_t AElapsed);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TDots m_dots;
    TColor m_dotColor = 0xFFFFFF;
    bool m_transparent = true;
    int64_t m_start = 0;
    TClockTimer m_timer;
};
