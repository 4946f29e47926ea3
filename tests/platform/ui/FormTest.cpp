/*
 * Checks the ownership and default painting of the basic widgets. TWatched components append their
 * names to a list on destruction, so the list shows who freed them and in what order; the shape is
 * grabbed into an image and judged by single pixels.
 */
#include "platform/core/DataModule.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shape.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Tells when it is freed.
class TWatched : public TComponent
{
public:
    TWatched(TComponent *AOwner, QStringList *ALog, const QString &AName) : TComponent(AOwner), m_log(ALog)
    {
        SetName(AName);
    }
    ~TWatched() override { *m_log << Name(); }

private:
    QStringList *m_log;
};

TEST(FormTest, FormsFramesAndDataModulesFreeTheirComponents)
{
    QStringList freed;
    {
        TForm form;
        EXPECT_TRUE(form.isWindow());
        form.setObjectName(QStringLiteral("FormMain"));
        EXPECT_EQ(form.Name(), "FormMain");
        EXPECT_EQ(form.ClassName(), "TForm");
        new TWatched(form.Components(), &freed, QStringLiteral("First"));
        new TWatched(form.Components(), &freed, QStringLiteral("Second"));
        // The lookup ignores case: "first" finds the component named "First".
        EXPECT_NE(form.Components()->FindComponent(QStringLiteral("first")), nullptr);

        auto *frame = new TFrame(&form);
        EXPECT_FALSE(frame->isWindow());
        new TWatched(frame->Components(), &freed, QStringLiteral("InFrame"));

        TDataModule module;
        new TWatched(&module, &freed, QStringLiteral("InModule"));
        EXPECT_EQ(module.ClassName(), "TDataModule");
    }
    // Locals die in reverse order, so the module goes before the form. The form then frees its own
    // components, the newest first, and its child frame comes after them, when the QWidget base
    // deletes its children.
    EXPECT_EQ(freed, (QStringList{"InModule", "Second", "First", "InFrame"}));

    QWidget owner;
    auto *owned = new TForm(&owner);
    EXPECT_TRUE(owned->isWindow()) << "a form with a parent is still a window";
}

TEST(FormTest, AShapeWithoutColourIsPaintedInTheBaseColour)
{
    TShape shape;
    shape.resize(10, 10);
    EXPECT_EQ(shape.BrushColor(), clDefault);
    QImage image = shape.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), shape.palette().color(QPalette::Base));
    // The corner belongs to the black outline, so the brush colour has to be read further inside.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    shape.SetBrushColor(RGB(0x10, 0x20, 0x30));
    image = shape.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0x10, 0x20, 0x30));
}

} // namespace
