#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <QWidget>

// The components of a form or frame: the non-widget parts it owns (caption buttons' helpers,
// settings, image lists). They are freed with the form, the last first, before its widgets.
// Their owner is Components(); FindComponent looks a name up among them.
class TFormComponents : public TComponent
{
    ORVANTA_CLASS(TFormComponents)
public:
    explicit TFormComponents(QWidget *AWidget) : m_widget(AWidget) {}
    // The form or frame that holds them.
    QWidget *Widget() const { return m_widget; }

private:
    QWidget *m_widget;
};

// A form: a top-level window (a widget with the Qt::Window flag, also when it has a parent
// that owns it) that owns its components through Components(). Its Name is its objectName;
// ClassName names the form's class, as TPropSave and the layout settings key it.
class TForm : public QWidget, public TObject
{
    ORVANTA_CLASS(TForm)
public:
    explicit TForm(QWidget *AParent = nullptr, Qt::WindowFlags AFlags = {})
        : QWidget(AParent, AFlags | Qt::Window), m_components(this)
    {
    }
    ~TForm() override { m_components.DestroyComponents(); }

    TComponent *Components() { return &m_components; }
    const TComponent *Components() const { return &m_components; }
    QString Name() const { return objectName(); }

private:
    TFormComponents m_components;
};

// A frame: a widget placed in a form (or another frame) that owns its components the same way.
class TFrame : public QWidget, public TObject
{
    ORVANTA_CLASS(TFrame)
public:
    explicit TFrame(QWidget *AParent = nullptr) : QWidget(AParent), m_components(this) {}
    ~TFrame() override { m_components.DestroyComponents(); }

    TComponent *Components() { return &m_components; }
    const TComponent *Components() const { return &m_components; }
    QString Name() const { return objectName(); }

private:
    TFormComponents m_components;
};
