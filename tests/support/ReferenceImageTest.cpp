/*
 * Checks the picture comparison against small two-coloured images and the grab against a plain
 * widget. The fixture gives each test a temporary folder posing as its source folder, so a test
 * saves its own reference there and then calls the comparison. The results are read from the
 * assertion, its message and the files in the output folder.
 */
#include "support/ReferenceImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

// A picture of two halves.
QImage Picture(QRgb ALeft, QRgb ARight)
{
    // The right half is 10 by 10, so changing its colour alone affects exactly 100 pixels.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(ALeft);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            image.setPixel(x, y, ARight);
    return image;
}

class ReferenceImageTest : public ::testing::Test
{
protected:
    // The test's source file as if it lay in the temporary folder: references/ is there.
    QByteArray SourceFile() const { return Dir.filePath(QStringLiteral("SomeTest.cpp")).toLocal8Bit(); }
    QString ReferenceFile(const QString &AName) const { return Dir.filePath(QStringLiteral("references/") + AName + ".png"); }
    static QString OutputFile(const QString &AFileName)
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reference-output/") + AFileName);
    }
    void SetUp() override
    {
        QDir(Dir.path()).mkpath(QStringLiteral("references"));
        // The output folder outlives the test program, so files of an earlier run would upset the
        // checks for their existence.
        for (const char *suffix : {".actual.png", ".diff.png"})
            QFile::remove(OutputFile(Case + QString::fromLatin1(suffix)));
    }

    // Each test's pictures are named after it: the output folder is shared by tests that run
    // at the same time.
    const QString Case = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());

    // Without this, a run that updates the references would make the comparisons here rewrite
    // theirs and pass.
    ScopedEnv NoUpdate{"ORVANTA_UPDATE_REFERENCES", std::nullopt};
    TempDir Dir;
};

TEST_F(ReferenceImageTest, MatchesWithinTheTolerancePerChannel)
{
    ASSERT_TRUE(Picture(qRgb(100, 100, 100), qRgb(200, 0, 0)).save(ReferenceFile(Case)));
    const int t = ReferenceTolerance;
    // Several channels are off by exactly the tolerance, up and down, which still matches because
    // each is judged alone.
    EXPECT_TRUE(MatchesReferenceImage(Picture(qRgb(100 + t, 100 - t, 100), qRgb(200, t, 0)), Case, SourceFile()));
    EXPECT_FALSE(QFile::exists(OutputFile(Case + ".actual.png")));
    // Blue is 109 against 100, one level too far. This follows the check for no output, since the
    // failure writes that very file.
    EXPECT_FALSE(MatchesReferenceImage(Picture(qRgb(100, 100, 101 + t), qRgb(200, 0, 0)), Case, SourceFile()));
}

TEST_F(ReferenceImageTest, AMismatchWritesThePictureAndTheDifference)
{
    ASSERT_TRUE(Picture(qRgb(0, 0, 0), qRgb(0, 0, 0)).save(ReferenceFile(Case)));
    const auto result = MatchesReferenceImage(Picture(qRgb(0, 0, 0), qRgb(255, 255, 255)), Case, SourceFile());
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("100 pixels"), std::string::npos) << result.message();
    QImage diff(OutputFile(Case + ".diff.png"));
    ASSERT_EQ(diff.size(), QSize(20, 10));
    EXPECT_EQ(diff.pixel(15, 5), qRgb(255, 0, 0));
    // The matching left half is black in the reference and comes out as grey 192.
    EXPECT_NE(diff.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(QImage(OutputFile(Case + ".actual.png")).pixel(15, 5), qRgb(255, 255, 255));
}

TEST_F(ReferenceImageTest, AMissingReferenceOrAnotherSizeFails)
{
    EXPECT_FALSE(MatchesReferenceImage(Picture(qRgb(1, 2, 3), qRgb(1, 2, 3)), Case, SourceFile()));
    EXPECT_TRUE(QFile::exists(OutputFile(Case + ".actual.png")));
    // The pixels are left unset: the width of 21 against 20 fails before any is read.
    ASSERT_TRUE(QImage(21, 10, QImage::Format_RGB32).save(ReferenceFile(Case)));
    EXPECT_FALSE(MatchesReferenceImage(Picture(qRgb(1, 2, 3), qRgb(1, 2, 3)), Case, SourceFile()));
}

TEST_F(ReferenceImageTest, UpdateRewritesTheReference)
{
    // Overrides the fixture's unset variable and is destroyed first, at the end of the test body,
    // so the two restore in the right order.
    ScopedEnv update("ORVANTA_UPDATE_REFERENCES", "1");
    // No reference exists yet, so this also covers creating one.
    EXPECT_TRUE(MatchesReferenceImage(Picture(qRgb(9, 9, 9), qRgb(7, 7, 7)), Case, SourceFile()));
    EXPECT_EQ(QImage(ReferenceFile(Case)).pixel(15, 5), qRgb(7, 7, 7));
}

TEST(ReferenceImageGrab, GrabsTheWidgetAtItsSize)
{
    QWidget widget;
    widget.resize(30, 12);
    widget.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    widget.setPalette(palette);
    const QImage image = GrabWidget(widget);
    EXPECT_EQ(image.size(), QSize(30, 12));
    // The last pixel of the far corner shows that the fill reaches the edges.
    EXPECT_EQ(image.pixel(29, 11), qRgb(10, 20, 30));
}

} // namespace
