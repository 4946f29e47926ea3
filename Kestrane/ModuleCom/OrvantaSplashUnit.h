#pragma once

#include "services/ui/FormOrvanta.h"

#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// Places ASplash so that its centre is that of AForm's window (the splashes' own placement).
void CentreSplashOver(const QWidget *AForm, QWidget *ASplash);

// The progress splash: a borderless white form of 320 x 166 with a caption panel, a word-
// wrapping line for the current step, a progress bar and a cancel button that shows only
// while a cancel handler is set. While shown the screen cursor is the hourglass; closing and
// destruction give back the cursor found at creation. Make it with TFormOrvanta::Create.
class TOrvantaSplash : public TFormOrvanta
{
    ORVANTA_CLASS(TOrvantaSplash)
public:
    using TCancelEvent = std::function<void()>;

    explicit TOrvantaSplash(QWidget *AParent = nullptr);
    ~TOrvantaSplash() override;

    QLabel *SplashPanelCaption = nullptr;
    QLabel *SplashlblCurrentItem = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *SplashCancelButton = nullptr;

    // The base form's colours go to the caption panel (after the base form coloured itself).
    void ApplyModuleColors() override;

    // Current item empty, position 0, bar shown, cancel button hidden, no cancel handler.
    void Clear();
    // The caption panel's text, trimmed; written with a leading blank.
    QString Caption() const;
    void SetCaption(const QString &AValue);
    QString CurrentItem() const;
    void SetCurrentItem(const QString &AValue);
    // Position + AStep.
    void StepIt(int AStep);
    int MaxPosition() const;
    // A value above 0 becomes the bar's maximum and shows the bar; others are ignored.
    void SetMaxPosition(int AValue);
    int CurrentPosition() const;
    void SetCurrentPosition(int AValue);
    bool ShowGauge() const;
    void SetShowGauge(bool AValue);
    const TCancelEvent &OnCancel() const { return FOnCancel; }
    // The cancel button shows exactly when a handler is given; a click calls it.
    void SetOnCancel(TCancelEvent AValue);
    // The form it centres over when shown (none: where it stands).
    void SetCenterOver(QWidget *AForm) { FForm = AForm; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void Repaint();

    TCancelEvent FOnCancel;
    QPointer<QWidget> FForm;
    Qt::CursorShape FSaveCursor = Qt::ArrowCursor;
};
