/*
 * Finds the PNG that belongs to a test's picture and compares the two pixel by pixel, or rewrites
 * the PNG when the environment asks for it. The check runs from path to update, load, size and
 * pixels, and each step relies on the ones before it. Both pictures are brought to 32-bit RGB
 * first, so their stored formats play no part. Pictures are written to the output folder only on a
 * failed comparison or a missing reference.
 */
#include "support/ReferenceImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

QString ReferencePath(const QString &AName, const char *ASourceFile)
{
    // The compiler names a source of the tree relative to the build folder when the build
    // folder lies inside the tree ("../../tests/..."): such a path is taken from the tree's root.
    QString path = QDir::fromNativeSeparators(QString::fromLocal8Bit(ASourceFile));
    if (QDir::isRelativePath(path))
    {
        // Strips one leading step per pass: "../../tests/gui/FooTest.cpp" becomes
        // "../tests/gui/FooTest.cpp", then "tests/gui/FooTest.cpp", which the tree's root
        // completes.
        while (path.startsWith(QLatin1String("../")) || path.startsWith(QLatin1String("./")))
            path = path.mid(path.indexOf(u'/') + 1);
        path = QDir(QStringLiteral(ORVANTA_TEST_SOURCE_DIR)).filePath(path);
    }
    const QFileInfo source(path);
    // For tests/gui/FooTest.cpp and the name Bar this gives tests/gui/references/Bar.png.
    return source.absoluteDir().filePath(QStringLiteral("references/") + AName + QStringLiteral(".png"));
}

QString OutputPath(const QString &AFileName)
{
    // Needs a living QCoreApplication, which supplies the program's folder.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("reference-output"));
    return dir.filePath(QStringLiteral("reference-output/") + AFileName);
}

bool UpdateRequested()
{
    // Only the exact value 1 counts; "true" or an empty value still compares.
    return qgetenv("ORVANTA_UPDATE_REFERENCES") == "1";
}

// Pixels beyond the tolerance in red over a faded reference; the number of them.
int Difference(const QImage &AActual, const QImage &AReference, QImage &ADiff)
{
    // Both pictures must have the same size, since the loops take their bounds from the reference
    // alone.
    ADiff = QImage(AReference.size(), QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < AReference.height(); ++y)
        for (int x = 0; x < AReference.width(); ++x)
        {
            const QRgb a = AActual.pixel(x, y);
            const QRgb r = AReference.pixel(x, y);
            // The largest channel difference decides, not the sum: (108, 92, 100) against (100,
            // 100, 100) gives 8 and passes, while 109 in one channel gives 9 and counts.
            const int delta = std::max({std::abs(qRed(a) - qRed(r)), std::abs(qGreen(a) - qGreen(r)),
                                        std::abs(qBlue(a) - qBlue(r))});
            if (delta > ReferenceTolerance)
            {
                ++count;
                ADiff.setPixel(x, y, qRgb(255, 0, 0));
            }
            else
            {
                // Maps grey 0..255 to 192..255, so even black turns light and the red stands out.
                const int grey = 192 + qGray(r) / 4;
                ADiff.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    return count;
}

} // namespace

QImage GrabWidget(QWidget &AWidget)
{
    return AWidget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

::testing::AssertionResult MatchesReferenceImage(const QImage &AActual, const QString &AName,
                                                 const char *ASourceFile)
{
    const QImage actual = AActual.convertToFormat(QImage::Format_RGB32);
    const QString referencePath = ReferencePath(AName, ASourceFile);
    // Comes before the load, so that a missing reference or one of another size can be replaced.
    if (UpdateRequested())
    {
        // Saving does not create folders, and a test's first reference may have none yet.
        QDir().mkpath(QFileInfo(referencePath).absolutePath());
        if (!actual.save(referencePath, "PNG"))
            return ::testing::AssertionFailure() << "cannot write " << referencePath.toStdString();
        return ::testing::AssertionSuccess() << "reference rewritten: " << referencePath.toStdString();
    }

    const QString actualPath = OutputPath(AName + QStringLiteral(".actual.png"));
    QImage reference;
    if (!QFileInfo::exists(referencePath) || !reference.load(referencePath))
    {
        actual.save(actualPath, "PNG");
        return ::testing::AssertionFailure() << "no reference " << referencePath.toStdString()
                                             << "; the picture is in " << actualPath.toStdString();
    }
    reference = reference.convertToFormat(QImage::Format_RGB32);
    // Must stay ahead of Difference, which would otherwise read outside a smaller picture.
    if (reference.size() != actual.size())
    {
        actual.save(actualPath, "PNG");
        return ::testing::AssertionFailure()
               << AName.toStdString() << ": size " << actual.width() << "x" << actual.height()
               << ", reference " << reference.width() << "x" << reference.height() << "; the picture is in "
               << actualPath.toStdString();
    }
    QImage diff;
    const int differing = Difference(actual, reference, diff);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    const QString diffPath = OutputPath(AName + QStringLiteral(".diff.png"));
    actual.save(actualPath, "PNG");
    diff.save(diffPath, "PNG");
    return ::testing::AssertionFailure() << AName.toStdString() << ": " << differing
                                         << " pixels differ from the reference by more than "
                                         << ReferenceTolerance << "; see " << actualPath.toStdString()
                                         << " and " << diffPath.toStdString();
}
