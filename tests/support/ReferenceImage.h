#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

class QWidget;

// Compares pictures of widgets with reference pictures committed beside the test, in the
// folder references/ of the test's source folder, one PNG per picture (Name.png).
//
// The picture is the widget as grab() renders it on the offscreen 1280 x 1024 screen
// (device pixel ratio 1), converted to 32-bit RGB. It matches when it has the reference's
// size and each of red, green and blue of every pixel differs from the reference by at most
// ReferenceTolerance (the anti-aliasing of text may shift by a level or two between builds
// of the font rasteriser; anything a change of the drawing code does is far larger).
//
// A mismatch or a missing reference fails, and writes Name.actual.png and Name.diff.png into
// reference-output/ beside the test program (the difference: pixels beyond the tolerance in
// red over a faded copy of the reference). With ORVANTA_UPDATE_REFERENCES=1 in the
// environment the picture replaces the reference and the check passes; CI never sets it.
inline constexpr int ReferenceTolerance = 8;

// ASourceFile is the test's __FILE__; EXPECT_MATCHES_REFERENCE passes it.
::testing::AssertionResult MatchesReferenceImage(const QImage &AActual, const QString &AName,
                                                 const char *ASourceFile);
QImage GrabWidget(QWidget &AWidget);

#define EXPECT_MATCHES_REFERENCE(widget, name) \
    EXPECT_TRUE(MatchesReferenceImage(GrabWidget(widget), QStringLiteral(name), __FILE__))
