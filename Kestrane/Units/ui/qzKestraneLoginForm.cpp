/*
 * Holds one owned window and a shutdown flag in file-level variables; the pointer is replaced
 * before the old window is deleted, so its destructor already sees the new value.
 */
#include "Kestrane/Units/ui/qzKestraneLoginForm.h"

#include <QWidget>

#include <utility>

namespace qzKestraneLoginForm {

namespace {

bool UnitFinalized = false;
QWidget *Form = nullptr;

} // namespace

bool Finalized()
{
    return UnitFinalized;
}

QWidget *SharedForm()
{
    return Form;
}

void SetSharedForm(QWidget *AForm)
{
    // Handing in the current form again must not delete it.
    if (AForm != Form)
        delete std::exchange(Form, AForm);
}

void TUnitController::Initialization()
{
    UnitFinalized = false;
}

void TUnitController::Finalization()
{
    UnitFinalized = true;
    delete std::exchange(Form, nullptr);
}

} // namespace qzKestraneLoginForm
