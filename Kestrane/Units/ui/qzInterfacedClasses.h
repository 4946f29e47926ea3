#pragma once

// The reference-counting interposers over the platform's form and frame; the rules are those
// of the data module's interposer (Kestrane/Units/qzInterfacedClasses.h). A form or frame
// created with a parent widget is owned by it and does no counting.

#include "Kestrane/Units/qzInterfacedClasses.h"

#include "platform/ui/Form.h"

namespace qzInterfacedClasses {

class TForm : public ::TForm, public virtual IInterface
{
    ORVANTA_CLASS(TForm)
public:
    explicit TForm(QWidget *AParent = nullptr, Qt::WindowFlags AFlags = {})
        : ::TForm(AParent, AFlags), FCount(AParent != nullptr)
    {
    }

    int _AddRef() override { return FCount.AddRef(); }
    int _Release() override
    {
        bool destroy = false;
        const int count = FCount.Release(destroy);
        if (destroy)
            delete this;
        return count;
    }
    void AfterConstruction() { FCount.AfterConstruction(); }
    void Free()
    {
        FCount.BeforeDestruction();
        delete this;
    }
    int RefCount() const { return FCount.RefCount(); }
    bool OwnedByComponent() const { return FCount.OwnedByComponent(); }

    // Gives the keyboard focus to the tile control "TileControlMenu" of the form named
    // "FormMenu", a top-level form or a widget inside one, when both exist.
    static void FocusMenu();

protected:
    ~TForm() override = default;

private:
    TInterfacedCount FCount;
};

class TFrame : public ::TFrame, public virtual IInterface
{
    ORVANTA_CLASS(TFrame)
public:
    explicit TFrame(QWidget *AParent = nullptr) : ::TFrame(AParent), FCount(AParent != nullptr) {}

    int _AddRef() override { return FCount.AddRef(); }
    int _Release() override
    {
        bool destroy = false;
        const int count = FCount.Release(destroy);
        if (destroy)
            delete this;
        return count;
    }
    void AfterConstruction() { FCount.AfterConstruction(); }
    void Free()
    {
        FCount.BeforeDestruction();
        delete this;
    }
    int RefCount() const { return FCount.RefCount(); }
    bool OwnedByComponent() const { return FCount.OwnedByComponent(); }

protected:
    ~TFrame() override = default;

private:
    TInterfacedCount FCount;
};

} // namespace qzInterfacedClasses
