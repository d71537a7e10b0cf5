// vellomar-cli: re-divides text files from the command line, in batch and in
// bounded memory, writing the same bytes as the window program.

#include "core/Error.h"
#include "core/IntegerConversion.h"
#include "core/ProgramInfo.h"
#include "core/ResplitStream.h"
#include "core/ResultFile.h"
#include "core/SourceText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <memory>
#include <variant>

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

// The options of the command line, or the exit status when there is nothing to run.
std::variant<Options, int> parseOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Joins the text of each FILE into one run and cuts it into lines of N characters,\n"
                       "written to FILE处理后.txt (UTF-8, CR LF). FILE - reads standard input and writes\n"
                       "standard output."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption widthOption({QStringLiteral("w"), QStringLiteral("width")},
                                         QStringLiteral("Characters per line (default 10)."), QStringLiteral("N"));
    const QCommandLineOption outputOption(
        QStringLiteral("o"), QStringLiteral("Write the result to OUT (- for standard output); one FILE only."),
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

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return ExitSuccess;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << "vellomar-cli " << programInfo::version << Qt::endl;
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
            options.width = parseInteger(parser.value(widthOption));
        } catch (const Error &e) {
            return usageError(e.message());
        }
    }
    return options;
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
    return makeSeekable(std::move(file), path);
}

// Re-divides one source; returns the line to report.
QString resplitOne(const QString &path, const Options &options)
{
    const std::unique_ptr<QIODevice> source = openSource(path);
    QString target = options.output;
    if (target.isEmpty())
        target = path == StandardStream ? StandardStream : resultFileName(path);

    // A batch leaves write-back to the system rather than wait on the disk for each
    // result; the replacement itself is atomic all the same.
    const std::unique_ptr<ResultWriter> writer = target == StandardStream
        ? ResultWriter::toStandardOutput()
        : std::make_unique<ResultWriter>(target, ResultWriter::Sync::LeftToSystem);
    const ResplitSummary summary = resplitStream(*source, path, options.width, *writer);
    writer->commit();
    return QStringLiteral("%1: %2 records, %3 lines -> %4")
        .arg(path == StandardStream ? QStringLiteral("(standard input)") : path)
        .arg(summary.records)
        .arg(summary.pieces)
        .arg(target == StandardStream ? QStringLiteral("(standard output)") : target);
}

// Every source in turn: a failed one is reported and the rest still run.
int run(const Options &options)
{
    const bool resultOnStdout
        = options.output == StandardStream || (options.output.isEmpty() && options.files.contains(StandardStream));
    QTextStream report(resultOnStdout ? stderr : stdout);

    int status = ExitSuccess;
    for (const QString &path : options.files) {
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellomar-cli"));
    QCoreApplication::setApplicationVersion(programInfo::version);
    const std::variant<Options, int> parsed = parseOptions(QCoreApplication::arguments());
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    return run(std::get<Options>(parsed));
}
