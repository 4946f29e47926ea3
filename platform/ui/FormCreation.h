#pragma once

#include <functional>

class QWidget;

// Marks a form as being created while its constructor runs. A form built in code puts a
// mark on its top-level widget at the start of its constructor's body:
//
//     TMyForm::TMyForm(QWidget *AParent) : QWidget(AParent)
//     {
//         TFormCreationMark creating(this);
//         ... child widgets, caption buttons ...
//     }
//
// While a mark is on a form, its controls hold back their change events and count as
// loading. Marks nest (a base form's and a derived form's constructor may both set one); when
// the outermost ends, the handlers registered with AtEnd run in the order they were added.
// A constructor that leaves by an exception drops the mark without running them. Main
// thread only.
class TFormCreationMark
{
public:
    explicit TFormCreationMark(QWidget *AForm);
    ~TFormCreationMark();
    TFormCreationMark(const TFormCreationMark &) = delete;
    TFormCreationMark &operator=(const TFormCreationMark &) = delete;

    // True while AForm carries a mark.
    static bool IsCreating(const QWidget *AForm);
    // The form that owns AControl: its top-level widget, none when AControl is a top-level
    // widget itself (a control in no form).
    static QWidget *OwningForm(const QWidget *AControl);
    // True while the form that owns AControl carries a mark.
    static bool IsOwningFormCreating(const QWidget *AControl);

    // Runs AHandler when the mark on AForm ends; at once when AForm carries none. AKey
    // names the handler's owner for Forget.
    static void AtEnd(QWidget *AForm, const void *AKey, std::function<void()> AHandler);
    // Removes the handlers of AKey that have not run yet (an owner calls it when it is
    // destroyed).
    static void Forget(const void *AKey);

private:
    QWidget *m_form;
    int m_uncaught;
};
