#pragma once

#include "mail/report/Producer.h"

// A print dialog that answers as the test says, without a person.
class ScriptedDialog : public TppCustomPrintDialog
{
    ORVANTA_CLASS(ScriptedDialog)
public:
    bool Accept = true;
    TppPrintDialogResult Answer;
    int Shown = 0;
    TppPrintDialogResult Offered;

    bool Execute(TppProducer &, TppPrintDialogResult &choice) override
    {
        ++Shown;
        Offered = choice;
        if (Accept)
            choice = Answer;
        return Accept;
    }
};
