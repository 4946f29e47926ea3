#pragma once

#include "services/ui/FormOrvanta.h"

#include <QPointer>

class QLabel;

// The start-up splash: a borderless white form of 500 x 321 filled by the start-up picture,
// with a label panel for a line of text. Shown, it centres over its centre form (when set)
// and the screen cursor is the hourglass; closing and destruction give back the cursor found
// at creation. Make it with TFormOrvanta::Create.
class TFormSplash : public TFormOrvanta
{
    ORVANTA_CLASS(TFormSplash)
public:
    explicit TFormSplash(QWidget *AParent = nullptr);
    ~TFormSplash() override;

    QLabel *imgSplash = nullptr;
    QLabel *pnlLabel = nullptr;

    // Keeps the label's own colour and font (after the base form coloured itself).
    void ApplyModuleColors() override;

    QString SplashCaption() const { return FSplashCaption; }
    // Stores the text and shows it on the label.
    void SetSplashCaption(const QString &AValue);
    QWidget *CenterOver() const { return FCenterOver; }
    void SetCenterOver(QWidget *AForm) { FCenterOver = AForm; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void StyleLabel();

    QString FSplashCaption;
    QPointer<QWidget> FCenterOver;
    Qt::CursorShape FSaveCursor = Qt::ArrowCursor;
};
