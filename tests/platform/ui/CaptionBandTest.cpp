#include "platform/ui/CaptionBand.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Logs the context-menu events it sees; marks them handled when asked.
class TLogHook : public ICaptionBandHook
{
public:
    TLogHook(QString AName, QStringList &ALog) : m_name(std::move(AName)), m_log(ALog) {}
    bool Handle = false;

    void BandPreProcess(TCaptionBand &, QEvent *AEvent, bool &AHandled) override
    {
        if (AEvent->type() == QEvent::ContextMenu) {
            m_log << m_name + QStringLiteral(":pre");
            AHandled = AHandled || Handle;
        }
    }
    void BandPostProcess(TCaptionBand &, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::ContextMenu)
            m_log << m_name + QStringLiteral(":post");
    }
    void BandFormRecreated(TCaptionBand &) override { m_log << m_name + QStringLiteral(":recreated"); }

private:
    QString m_name;
    QStringList &m_log;
};

void ContextMenu(TCaptionBand &ABand)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), ABand.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&ABand, &event);
}

TEST(CaptionBandTest, OnlyFormsWithHooksOrCaptionColourShowOne)
{
    QWidget form;
    form.resize(300, 120);
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Body"), &form);
    layout->addWidget(label);
    EXPECT_EQ(TCaptionBand::Of(&form), nullptr);
    EXPECT_EQ(TCaptionBand::Of(label), nullptr);

    QStringList log;
    TLogHook hook(QStringLiteral("a"), log);
    TCaptionBand *band = TCaptionBand::Ensure(label);
    ASSERT_EQ(band, TCaptionBand::Of(&form));
    EXPECT_EQ(TCaptionBand::Ensure(&form), band);
    band->AddHook(&hook);
    form.show();
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->geometry(), QRect(0, 0, 300, band->BandHeight()));
    EXPECT_EQ(form.contentsMargins().top(), band->BandHeight());
    EXPECT_GE(label->geometry().top(), band->BandHeight());
    form.resize(400, 120);
    EXPECT_EQ(band->width(), 400);

    band->RemoveHook(&hook);
    QCoreApplication::processEvents();
    EXPECT_FALSE(band->isVisible());
    EXPECT_EQ(form.contentsMargins().top(), 0);

    band->SetCaptionPainter([](QPainter &APainter, const QWidget *) { APainter.fillRect(0, 0, 10, 10, Qt::red); });
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(form.contentsMargins().top(), band->BandHeight());
}

TEST(CaptionBandTest, ToolWindowBandIsNoHigherThanANormalOne)
{
    QWidget normal;
    QWidget tool(nullptr, Qt::Tool);
    TCaptionBand *normalBand = TCaptionBand::Ensure(&normal);
    TCaptionBand *toolBand = TCaptionBand::Ensure(&tool);
    EXPECT_FALSE(normalBand->IsToolWindow());
    EXPECT_TRUE(toolBand->IsToolWindow());
    EXPECT_GT(normalBand->BandHeight(), 0);
    EXPECT_LE(toolBand->BandHeight(), normalBand->BandHeight());
}

TEST(CaptionBandTest, EventsPassTheHooksAroundTheBandsOwnHandling)
{
    QWidget form;
    form.resize(300, 120);
    QStringList log;
    TLogHook first(QStringLiteral("first"), log);
    TLogHook second(QStringLiteral("second"), log);
    TCaptionBand *band = TCaptionBand::Ensure(&form);
    band->AddHook(&first);
    band->AddHook(&second);
    band->SystemMenu()->addAction(QStringLiteral("Close"));

    ContextMenu(*band);
    EXPECT_EQ(log, QStringList({"second:pre", "first:pre", "first:post", "second:post"}));
    EXPECT_TRUE(band->SystemMenu()->isVisible()) << "the context menu stands for the system menu";
    band->SystemMenu()->hide();

    log.clear();
    second.Handle = true;
    ContextMenu(*band);
    EXPECT_FALSE(band->SystemMenu()->isVisible());
    EXPECT_EQ(log, QStringList({"second:pre", "first:pre", "first:post", "second:post"}));

    log.clear();
    band->RemoveHook(&first);
    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    EXPECT_EQ(log, QStringList({"second:recreated"}));
    band->RemoveHook(&second);
}

TEST(CaptionBandTest, ShowsTheTitleKeptUpToDate)
{
    QWidget form;
    form.resize(200, 60);
    form.setWindowTitle(QStringLiteral("Guests"));
    QStringList log;
    TLogHook hook(QStringLiteral("a"), log);
    TCaptionBand *band = TCaptionBand::Ensure(&form);
    band->AddHook(&hook);
    form.setWindowTitle(QStringLiteral("Reservations"));
    EXPECT_MATCHES_REFERENCE(*band, "CaptionBandTitle");
    band->RemoveHook(&hook);
}

} // namespace
