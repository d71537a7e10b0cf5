// vellomar-cli: re-divides text files from the command line, in batch and in
// bounded memory, writing the same bytes as the window program.

#include "Error.h"
#include "IntegerConversion.h"
#include "Resplit.h"
#include "ResultFile.h"
#include "SourceText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTextStream>

#include <memory>

using namespace vellomar;

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
const QString StandardStream = QStringLiteral("-");

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

void complain(const QString &message)
{
    err() << "vellomar-cli: " << message << Qt::endl;
}

struct Options
{
    int width = 10;
    QString output; // empty: beside each source
    bool quiet = false;
    QStringList files;
};

// A stream that cannot be read twice (standard input, a pipe) is copied aside
// first: an unmarked text may have to be read again as GB18030.
std::unique_ptr<QIODevice> copyAside(QFile &in, const QString &path)
{
    auto spool = std::make_unique<QTemporaryFile>();
    if (!spool->open())
        throw fileCreateError(spool->fileTemplate(), spool->errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            throw fileOpenError(path, in.errorString());
        if (n == 0)
            break;
        if (spool->write(buffer.constData(), n) != n)
            throw fileCreateError(spool->fileName(), spool->errorString());
    }
    if (!spool->seek(0))
        throw fileCreateError(spool->fileName(), spool->errorString());
    return spool;
}

std::unique_ptr<QIODevice> openSource(const QString &path)
{
    auto file = std::make_unique<QFile>();
    if (path == StandardStream) {
        if (!file->open(stdin, QIODevice::ReadOnly))
            throw fileOpenError(path, file->errorString());
    } else {
        openSourceFile(*file, path);
    }
    if (file->isSequential())
        return copyAside(*file, path);
    return file;
}

// Re-divides one source; returns the line to report.
QString resplitOne(const QString &path, const Options &options)
{
    const std::unique_ptr<QIODevice> source = openSource(path);
    QString target = options.output;
    if (target.isEmpty())
        target = path == StandardStream ? StandardStream : ResultFileName(path);

    // A batch leaves write-back to the system rather than wait on the disk for each
    // result; the replacement itself is atomic all the same.
    const std::unique_ptr<ResultWriter> writer =
        target == StandardStream ? ResultWriter::toStandardOutput()
                                 : std::make_unique<ResultWriter>(target, ResultWriter::Sync::LeftToSystem);
    const ResplitSummary summary = ResplitStream(*source, path, options.width, *writer);
    writer->commit();
    return QStringLiteral("%1: %2 records, %3 lines -> %4")
        .arg(path == StandardStream ? QStringLiteral("(standard input)") : path)
        .arg(summary.records)
        .arg(summary.pieces)
        .arg(target == StandardStream ? QStringLiteral("(standard output)") : target);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellomar-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLOMAR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Joins the text of each FILE into one run and cuts it into lines of N characters,\n"
        "written to FILE处理后.txt (UTF-8, CR LF). FILE - reads standard input and writes\n"
        "standard output."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption widthOption({QStringLiteral("w"), QStringLiteral("width")},
                                         QStringLiteral("Characters per line (default 10)."), QStringLiteral("N"));
    const QCommandLineOption outputOption(QStringLiteral("o"),
                                          QStringLiteral("Write the result to OUT (- for standard output); one FILE only."),
                                          QStringLiteral("OUT"));
    const QCommandLineOption quietOption(QStringLiteral("q"), QStringLiteral("Do not report each file."));
    parser.addOptions({widthOption, outputOption, quietOption});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Text files to re-divide."),
                                 QStringLiteral("FILE..."));

    const auto usageError = [](const QString &message) {
        complain(message);
        err() << "Try 'vellomar-cli --help' for more information." << Qt::endl;
        return ExitUsage;
    };

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return ExitSuccess;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << "vellomar-cli " << VELLOMAR_VERSION << Qt::endl;
        return ExitSuccess;
    }

    Options options;
    options.quiet = parser.isSet(quietOption);
    options.output = parser.value(outputOption);
    options.files = parser.positionalArguments();
    if (options.files.isEmpty())
        return usageError(QStringLiteral("no FILE given"));
    if (parser.isSet(outputOption) && options.files.size() > 1)
        return usageError(QStringLiteral("-o takes one FILE only"));
    if (parser.isSet(outputOption) && options.output.isEmpty())
        return usageError(QStringLiteral("-o needs a file name"));
    if (parser.isSet(widthOption)) {
        try {
            options.width = StrToInt(parser.value(widthOption));
        } catch (const Error &e) {
            return usageError(e.message());
        }
    }

    const bool resultOnStdout = options.output == StandardStream
        || (options.output.isEmpty() && options.files.contains(StandardStream));
    QTextStream report(resultOnStdout ? stderr : stdout);

    int status = ExitSuccess;
    for (const QString &path : std::as_const(options.files)) {
        try {
            const QString line = resplitOne(path, options);
            if (!options.quiet)
                report << line << Qt::endl;
        } catch (const Error &e) {
            complain(e.message());
            status = ExitFailure;
        }
    }
    return status;
}
