// Composing a mail with one 10 MB attachment (mapped from its file, written once as base64 lines
// into the message), against QByteArray::toBase64 of the same bytes held in memory.
#include "mail/MimeComposer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype AttachmentSize = 10 * 1024 * 1024;

// Holds the same bytes twice, in memory and as a file, so that both benchmarks encode identical
// input.
struct Attachment
{
    Attachment()
    {
        content.resize(AttachmentSize);
        // The cast keeps the low byte: i = 1, 2, 3 give 16, 32, 49, and the pattern repeats every
        // 2048 bytes. Being computed, it is the same in each run.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>((i * 131) >> 3);
        // The local QFile closes when the constructor ends, which flushes the bytes before a
        // caller can open the path.
        QFile file(Path());
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    QString Path() const { return dir.filePath(QStringLiteral("report.pdf")); }

    QTemporaryDir dir;
    QByteArray content;
};

Attachment &TheAttachment()
{
    // Built on the first call. Both benchmarks make that call ahead of their loops, so filling and
    // writing the 10 MB is not timed.
    static Attachment attachment;
    return attachment;
}

void ComposeWithTenMegabyteAttachment(benchmark::State &state)
{
    TMimeComposer composer;
    composer.FromAddress = QStringLiteral("desk@hotel.example");
    composer.FromName = QStringLiteral("Hotel Desk");
    composer.ToAddress = QStringLiteral("guest@home.example");
    composer.Subject = QStringLiteral("Your invoice");
    composer.SetText(TMimeTextType::mtPlain, QStringLiteral("Please find the invoice attached."));
    composer.AddAttachmentFile(TheAttachment().Path());
    for (auto _ : state)
        benchmark::DoNotOptimize(composer.Compose());
    state.SetBytesProcessed(state.iterations() * AttachmentSize);
}

void ToBase64OfTheSameBytes(benchmark::State &state)
{
    const QByteArray &content = TheAttachment().content;
    // The result is one string without line breaks: 10485760 bytes become 13981016 characters. The
    // rate counts the source bytes, as in the composer's benchmark.
    for (auto _ : state)
        benchmark::DoNotOptimize(content.toBase64());
    state.SetBytesProcessed(state.iterations() * AttachmentSize);
}

} // namespace

BENCHMARK(ComposeWithTenMegabyteAttachment)->Unit(benchmark::kMillisecond);
BENCHMARK(ToBase64OfTheSameBytes)->Unit(benchmark::kMillisecond);
