/*
 * Draws dots running round a circle, with their positions computed afresh from the elapsed time at
 * each paint. The timer only asks for repaints, so a late or lost frame never slows the motion.
 * SetActive notes the start time and runs the timer, whose state is also the active flag;
 * paintEvent then goes through Dots and Elapsed to the static DotCentres, which holds all the
 * geometry.
 */
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

TActivityIndicator::TActivityIndicator(QWidget *AParent) : QWidget(AParent)
{
    m_timer.SetSingleShot(false);
    m_timer.SetInterval(FrameStep);
    m_timer.OnTimer = [this] { update(); };
    SetTransparent(true);
    resize(48, 48);
}

TActivityIndicator::~TActivityIndicator() = default;

void TActivityIndicator::SetDotCount(int AValue)
{
    m_dots.DotCount = std::max(0, AValue);
    update();
}

void TActivityIndicator::SetDotSize(int AValue)
{
    m_dots.DotSize = std::max(1, AValue);
    update();
}

void TActivityIndicator::SetAnimationTime(int64_t AValue)
{
    m_dots.AnimationTime = std::max<int64_t>(1, AValue);
    update();
}

void TActivityIndicator::SetRestartDelay(int64_t AValue)
{
    m_dots.RestartDelay = std::max<int64_t>(0, AValue);
    update();
}

void TActivityIndicator::SetDotColor(TColor AValue)
{
    m_dotColor = AValue;
    update();
}

void TActivityIndicator::SetTransparent(bool AValue)
{
    m_transparent = AValue;
    setAttribute(Qt::WA_NoSystemBackground, AValue);
    setAttribute(Qt::WA_TranslucentBackground, AValue);
    update();
}

void TActivityIndicator::SetActive(bool AValue)
{
    // Setting true again while running leaves m_start alone, so the cycle under way is not
    // restarted.
    if (AValue == Active())
        return;
    if (AValue)
    {
        m_start = GetTickCount64();
        m_timer.Start();
    }
    else
        m_timer.Stop();
    update();
}

int64_t TActivityIndicator::Elapsed() const
{
    return Active() ? GetTickCount64() - m_start : 0;
}

std::vector<QPointF> TActivityIndicator::Dots() const
{
    if (!Active())
        return {};
    return DotCentres(m_dots, QSizeF(size()), Elapsed());
}

std::vector<QPointF> TActivityIndicator::DotCentres(const TDots &ADots, const QSizeF &ASize, int64_t AElapsed)
{
    // Limits are applied again because a caller of this static method can pass values no setter
    // has seen; a cycle of at least 1 keeps the modulo from dividing by zero.
    const int64_t animation = std::max<int64_t>(1, ADots.AnimationTime);
    const int64_t cycle = animation + std::max<int64_t>(0, ADots.RestartDelay);
    const int64_t t = std::max<int64_t>(0, AElapsed) % cycle;
    if (t >= animation || ADots.DotCount <= 0)
        return {};
    // With 6 dots and 5000 ms, stagger is 5000 / 24 = 208 and run is 5000 - 5 × 208 = 3960: the
    // last dot starts at 1040 and arrives exactly at 5000.
    const int64_t stagger = animation / (4 * ADots.DotCount);
    const int64_t run = std::max<int64_t>(1, animation - (ADots.DotCount - 1) * stagger);
    const QPointF centre(ASize.width() / 2.0, ASize.height() / 2.0);
    const double radius = std::max(0.0, (std::min(ASize.width(), ASize.height()) - ADots.DotSize) / 2.0);
    std::vector<QPointF> dots;
    dots.reserve(size_t(ADots.DotCount));
    for (int i = 0; i < ADots.DotCount; ++i)
    {
        const double p = std::clamp(double(t - i * stagger) / double(run), 0.0, 1.0);
        const double angle = 2.0 * std::numbers::pi * (1.0 - std::cos(std::numbers::pi * p)) / 2.0;
        // Widget y grows downwards, so subtracting the cosine puts angle 0 at the top and makes
        // growing angles run clockwise.
        dots.emplace_back(centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle));
    }
    return dots;
}

void TActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(GetRValue(m_dotColor), GetGValue(m_dotColor), GetBValue(m_dotColor)));
    const double r = m_dots.DotSize / 2.0;
    for (const QPointF &dot : Dots())
        painter.drawEllipse(dot, r, r);
}
