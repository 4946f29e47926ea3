#pragma once

#include "platform/ui/Form.h"

#include <memory>

class QLabel;
class QFrame;
class TqzObserver;

// The e-mailer's progress form: frameless, centred on the main form, a white top panel with
// "Sending email..." and "Please wait for the transmission  to finish." and two pictures, then
// "Progress" and StatusLabel (empty at first).
//
// Its Observer, attached to an e-mailer's Callback, takes the statuses: pesBegin shows the form
// (application-modal), every status puts its text into StatusLabel, and pesEnd hides it.
class TOrvantaEmailerProgressForm : public TForm
{
    ORVANTA_CLASS(TOrvantaEmailerProgressForm)
public:
    explicit TOrvantaEmailerProgressForm(QWidget *AParent = nullptr);
    ~TOrvantaEmailerProgressForm() override;

    TqzObserver *Observer() const { return m_observer.get(); }

    QFrame *TopPanel = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *WaitLabel = nullptr;
    QLabel *Picture1 = nullptr;
    QLabel *Picture2 = nullptr;
    QLabel *ProgressLabel = nullptr;
    QLabel *StatusLabel = nullptr;

private:
    void StatusChanged(int AStatus);

    std::unique_ptr<TqzObserver> m_observer;
};
