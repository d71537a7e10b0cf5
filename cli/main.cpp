// vellomar-cli: re-divides text files from the command line, in batch and in
// bounded memory, writing the same bytes as the window program.

#include "core/base/IntegerConversion.h"
#include "core/base/Messages.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/Files.h"
#include "core/pipeline/ProgramInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellomar;

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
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
    CutJob job;
    QString output; // empty: beside each source
    bool quiet = false;
    int jobs = 0; // files done at once; 0: as many as there are processors
    QStringList files;
};

const std::pair<QString, ReadAs> EncodingNames[] = {
    {QStringLiteral("auto"), ReadAs::Auto},        {QStringLiteral("utf-8"), ReadAs::Utf8},
    {QStringLiteral("gb18030"), ReadAs::Gb18030},  {QStringLiteral("utf-16le"), ReadAs::Utf16LE},
    {QStringLiteral("utf-16be"), ReadAs::Utf16BE},
};

const std::pair<QString, ResultEncoding> ResultEncodingNames[] = {
    {QStringLiteral("utf-8"), ResultEncoding::Utf8},        {QStringLiteral("utf-8-bom"), ResultEncoding::Utf8WithMark},
    {QStringLiteral("gb18030"), ResultEncoding::Gb18030},   {QStringLiteral("utf-16le"), ResultEncoding::Utf16LE},
    {QStringLiteral("same"), ResultEncoding::SameAsSource},
};

const std::pair<QString, LineEnd> LineEndNames[] = {
    {QStringLiteral("crlf"), LineEnd::CrLf},
    {QStringLiteral("lf"), LineEnd::Lf},
};

const std::pair<QString, CountBy> CountNames[] = {
    {QStringLiteral("units"), CountBy::Units},
    {QStringLiteral("chars"), CountBy::Chars},
    {QStringLiteral("graphemes"), CountBy::Graphemes},
    {QStringLiteral("columns"), CountBy::Columns},
};

const std::pair<QString, ParagraphMode> ParagraphNames[] = {
    {QStringLiteral("join"), ParagraphMode::Join},
    {QStringLiteral("lines"), ParagraphMode::Lines},
    {QStringLiteral("blank"), ParagraphMode::Blank},
    {QStringLiteral("indent"), ParagraphMode::Indent},
};

// The value of `name` in `names`, if it is one of them.
template <typename Value, std::size_t N>
const Value *lookUp(const std::pair<QString, Value> (&names)[N], const QString &name)
{
    const auto *known = std::find_if(std::begin(names), std::end(names),
                                     [&](const auto &entry) { return entry.first == name.toLower(); });
    return known == std::end(names) ? nullptr : &known->second;
}

// The options of the command line, or the exit status when there is nothing to run.
std::variant<Options, int> parseOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Joins the text of each FILE into one run and cuts it into lines of N characters,\n"
        "written to FILE处理后.txt (UTF-8, CR LF, unless told otherwise). FILE - reads standard input and writes\n"
        "standard output."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption widthOption({QStringLiteral("w"), QStringLiteral("width")},
                                         QStringLiteral("Characters per line (default 10)."), QStringLiteral("N"));
    const QCommandLineOption outputOption(
        QStringLiteral("o"), QStringLiteral("Write the result to OUT (- for standard output); one FILE only."),
        QStringLiteral("OUT"));
    const QCommandLineOption quietOption(QStringLiteral("q"), QStringLiteral("Do not report each file."));
    const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
                                        QStringLiteral("Do N files at once (default: as many as there are "
                                                       "processors); reports still come in the order of the FILEs."),
                                        QStringLiteral("N"));
    const QCommandLineOption encodingOption(
        {QStringLiteral("e"), QStringLiteral("encoding")},
        QStringLiteral("Read every FILE as ENC: utf-8, gb18030, utf-16le, utf-16be, or auto (the default: a "
                       "mark decides, else UTF-8 when the bytes are UTF-8 but for rare faults, else GB18030). "
                       "With ENC given, a mark of ENC is skipped, an invalid byte becomes U+FFFD, and standard "
                       "input streams to standard output with no copy in the temporary folder."),
        QStringLiteral("ENC"));
    const QCommandLineOption countOption(
        QStringLiteral("count"),
        QStringLiteral("What N counts: units (the default: UTF-16 code units, as the window counts; a "
                       "character beyond U+FFFF takes 2 and is never split), chars (Unicode characters), "
                       "graphemes (user-perceived characters: an emoji sequence, a flag, a letter with its "
                       "marks, never split), or columns (display columns: wide and full-width characters take "
                       "2, ambiguous ones 1, marks and zero-width characters 0; cut between graphemes, each as "
                       "wide as its widest character). A character or grapheme that does not fit starts the "
                       "next line, so a line may end a column short."),
        QStringLiteral("WHAT"));
    const QCommandLineOption ambiguousWideOption(
        QStringLiteral("ambiguous-wide"),
        QStringLiteral("With --count columns: characters of ambiguous East Asian width (such as “ ” · …) "
                       "take 2 columns."));
    const QCommandLineOption punctuationOption(
        QStringLiteral("punctuation"),
        QStringLiteral("Keep Chinese punctuation where typesetting wants it: a line that would start with "
                       "closing marks (，。、；：？！）》」』】〕…— ” and half-width , . ; : ? ! ) and the like) "
                       "takes the whole run of them at the end of the line before, which then grows past N; "
                       "a run of opening marks (（《「『【〔 “ and the like) at a line's end moves to the next "
                       "line, unless the line holds nothing else."));
    const QCommandLineOption resultEncodingOption(
        QStringLiteral("result-encoding"),
        QStringLiteral("Write every result in ENC: utf-8 (the default, without a mark), utf-8-bom (with the "
                       "mark EF BB BF, for older Windows tools), gb18030, utf-16le (with the mark FF FE), or "
                       "same (the encoding the source was read in; UTF-8 without a mark for UTF-8)."),
        QStringLiteral("ENC"));
    const QCommandLineOption lineEndOption(QStringLiteral("line-end"),
                                           QStringLiteral("End every result line with crlf (the default) or lf."),
                                           QStringLiteral("END"));
    const QCommandLineOption paragraphsOption(
        QStringLiteral("paragraphs"),
        QStringLiteral("Which lines make a paragraph, each cut on its own: join (the default: the whole text "
                       "is one), lines (every line that is not blank), blank (runs of lines that are not blank), "
                       "or indent (the same, and a line that starts with a space, a tab or U+3000 starts one). "
                       "A line is blank when it holds only spaces, tabs, other control characters and U+3000; "
                       "outside join, each blank line is written as one empty line, where it stands."),
        QStringLiteral("MODE"));
    const QCommandLineOption indentOption(
        QStringLiteral("indent"),
        QStringLiteral("Start each paragraph with N U+3000 (0 to 8) in place of the spaces, tabs and U+3000 it "
                       "starts with; they count toward its first line. Without it, a paragraph starts as it "
                       "stands."),
        QStringLiteral("N"));
    parser.addOptions({widthOption, outputOption, quietOption, jobsOption, encodingOption, countOption,
                       ambiguousWideOption, punctuationOption, paragraphsOption, indentOption, resultEncodingOption,
                       lineEndOption});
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
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        options.jobs = parser.value(jobsOption).toInt(&ok);
        if (!ok || options.jobs < 1)
            return usageError(QStringLiteral("-j needs a number of 1 or more"));
    }
    options.output = parser.value(outputOption);
    options.files = parser.positionalArguments();
    if (options.files.isEmpty())
        return usageError(QStringLiteral("no FILE given"));
    if (parser.isSet(outputOption) && options.files.size() > 1)
        return usageError(QStringLiteral("-o takes one FILE only"));
    if (parser.isSet(outputOption) && options.output.isEmpty())
        return usageError(QStringLiteral("-o needs a file name"));
    if (parser.isSet(encodingOption)) {
        const ReadAs *readAs = lookUp(EncodingNames, parser.value(encodingOption));
        if (!readAs)
            return usageError(QStringLiteral("unknown encoding '%1'; use auto, utf-8, gb18030, utf-16le or utf-16be")
                                  .arg(parser.value(encodingOption)));
        options.job.readAs = *readAs;
    }
    if (parser.isSet(countOption)) {
        const CountBy *count = lookUp(CountNames, parser.value(countOption));
        if (!count)
            return usageError(QStringLiteral("unknown count '%1'; use units, chars, graphemes or columns")
                                  .arg(parser.value(countOption)));
        options.job.rule.count = *count;
    }
    options.job.rule.ambiguousWide = parser.isSet(ambiguousWideOption);
    if (options.job.rule.ambiguousWide && options.job.rule.count != CountBy::Columns)
        return usageError(QStringLiteral("--ambiguous-wide needs --count columns"));
    options.job.rule.punctuation = parser.isSet(punctuationOption);
    if (parser.isSet(paragraphsOption)) {
        const ParagraphMode *mode = lookUp(ParagraphNames, parser.value(paragraphsOption));
        if (!mode)
            return usageError(QStringLiteral("unknown paragraph mode '%1'; use join, lines, blank or indent")
                                  .arg(parser.value(paragraphsOption)));
        options.job.rule.paragraphs = *mode;
    }
    if (parser.isSet(indentOption)) {
        bool ok = false;
        options.job.rule.indent = parser.value(indentOption).toInt(&ok);
        if (!ok || options.job.rule.indent < 0 || options.job.rule.indent > MaxIndent)
            return usageError(QStringLiteral("--indent needs a number from 0 to %1").arg(MaxIndent));
    }
    if (parser.isSet(resultEncodingOption)) {
        const ResultEncoding *encoding = lookUp(ResultEncodingNames, parser.value(resultEncodingOption));
        if (!encoding)
            return usageError(
                QStringLiteral("unknown result encoding '%1'; use utf-8, utf-8-bom, gb18030, utf-16le or same")
                    .arg(parser.value(resultEncodingOption)));
        options.job.form.encoding = *encoding;
    }
    if (parser.isSet(lineEndOption)) {
        const LineEnd *lineEnd = lookUp(LineEndNames, parser.value(lineEndOption));
        if (!lineEnd)
            return usageError(QStringLiteral("unknown line end '%1'; use crlf or lf").arg(parser.value(lineEndOption)));
        options.job.form.lineEnd = *lineEnd;
    }
    if (parser.isSet(widthOption)) {
        try {
            options.job.width = parseInteger(parser.value(widthOption).toStdString());
        } catch (const Error &e) {
            return usageError(messageOf(e));
        }
        // Judged before any input is read, as a wrong value of an option is.
        if (options.job.width < 1)
            return usageError(QString::fromStdString(messages::widthBelowOne()));
    }
    return options;
}

// Whether `file` is the file that standard output writes to.
bool isStandardOutput(const struct stat &file)
{
    struct stat out
    {
    };
    return ::fstat(STDOUT_FILENO, &out) == 0 && file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

// Whether `path` names the file that standard output writes to: /dev/stdout,
// /dev/fd/1, or that file by its own name.
bool namesStandardOutput(const QString &path)
{
    struct stat named
    {
    };
    return ::stat(nativeName(path).constData(), &named) == 0 && isStandardOutput(named);
}

// Whether the source at `path` ("-": standard input) is the regular file that
// standard output writes to: a result sent there would be read again, without end.
bool isStandardOutputFile(const QString &path)
{
    struct stat source
    {
    };
    const bool found = path == StandardStreamName ? ::fstat(STDIN_FILENO, &source) == 0
                                                  : ::stat(nativeName(path).constData(), &source) == 0;
    return found && S_ISREG(source.st_mode) && isStandardOutput(source);
}

// What became of one FILE: the line to report, and the messages about it.
struct Outcome
{
    QByteArray report;
    QStringList messages;
    bool failed = false;
};

// Cuts one source; returns the line to report, and adds what to warn of.
QByteArray cutOne(const QString &path, const Options &options, bool resultOnStdout, QStringList &warnings)
{
    QString target = options.output;
    if (target.isEmpty())
        target = path == StandardStreamName ? StandardStreamName : resultFileName(path);
    if (resultOnStdout && isStandardOutputFile(path))
        throw fileOpenError(path, messages::sourceIsTheResult());
    // Told the encoding, a source is read only once, as it streams; otherwise standard
    // input, a pipe or a device is copied first, to be read again.
    std::unique_ptr<QIODevice> device;
    const std::unique_ptr<ByteSource> source = openSource(path, options.job.readAs == ReadAs::Auto, device);

    // A batch leaves write-back to the system rather than wait on the disk for each
    // result; the replacement itself is atomic all the same. A stream waits for the
    // whole result only where the source may have to be read again.
    const auto delivery
        = options.job.readAs == ReadAs::Auto ? ResultWriter::Delivery::WhenWhole : ResultWriter::Delivery::AsWritten;
    // A result named after its source is a regular file; only one named with -o may
    // be a stream.
    const auto kind = options.output.isEmpty() ? ResultWriter::Target::RegularFile : ResultWriter::Target::FileOrStream;
    const std::unique_ptr<ResultWriter> writer = target == StandardStreamName
        ? ResultWriter::toStandardOutput(delivery)
        : std::make_unique<ResultWriter>(target, ResultWriter::Sync::LeftToSystem, delivery, kind);
    const CutSummary summary = cutSource(*source, options.job, *writer);
    writer->commit();

    const bool fromStandardInput = path == StandardStreamName;
    if (summary.replacedSequences > 0)
        warnings << QStringLiteral("%1: %2 invalid UTF-8 sequences replaced by U+FFFD")
                        .arg(fromStandardInput ? QStringLiteral("(standard input)") : readableName(path))
                        .arg(summary.replacedSequences);
    // The report names the files by their own bytes, for whatever reads it.
    return nativeName(QStringLiteral("%1: %2 records, %3 lines -> %4")
                          .arg(fromStandardInput ? QStringLiteral("(standard input)") : path)
                          .arg(summary.records)
                          .arg(summary.pieces)
                          .arg(target == StandardStreamName ? QStringLiteral("(standard output)") : target));
}

// One FILE, whatever becomes of it: a failure is its own, and the next one still runs.
// Every message about it names it.
Outcome doOne(const QString &path, const Options &options, bool resultOnStdout)
{
    const QString name = path == StandardStreamName ? QStringLiteral("(standard input)") : readableName(path);
    Outcome outcome;
    try {
        outcome.report = cutOne(path, options, resultOnStdout, outcome.messages) + '\n';
        return outcome;
    } catch (const FileError &e) {
        outcome.messages << messageOf(e);
    } catch (const Error &e) {
        outcome.messages << QStringLiteral("%1: %2").arg(name, messageOf(e));
    } catch (const std::bad_alloc &) {
        outcome.messages << QStringLiteral("%1: %2").arg(name, qt_error_string(ENOMEM));
    } catch (const std::system_error &e) { // a thread that could not start
        outcome.messages << QStringLiteral("%1: %2").arg(name, QString::fromStdString(e.code().message()));
    }
    outcome.failed = true;
    return outcome;
}

// Does the FILEs on `jobs` threads, this one among them, and hands each outcome to
// `take` in the order of the FILEs, as soon as it and those before it are done.
// Fewer threads where no more can start.
void doAll(const Options &options, bool resultOnStdout, int jobs, const std::function<void(Outcome)> &take)
{
    const qsizetype count = options.files.size();
    std::vector<std::optional<Outcome>> done(static_cast<std::size_t>(count));
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < count;) {
            Outcome outcome = doOne(options.files[i], options, resultOnStdout);
            const std::lock_guard lock(mutex);
            done[size_t(i)] = std::move(outcome);
            ready.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    for (int j = 1; j < jobs && j < count; ++j) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &) {
            break; // the threads that started do the rest
        }
    }
    const bool helping = workers.empty();
    for (qsizetype i = 0; i < count; ++i) {
        if (helping) { // no other thread: this one does every FILE in turn
            take(doOne(options.files[i], options, resultOnStdout));
            continue;
        }
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return done[size_t(i)].has_value(); });
        Outcome outcome = std::move(*done[size_t(i)]);
        done[size_t(i)].reset();
        lock.unlock();
        take(std::move(outcome));
    }
}

// Every source: a failed one is reported and the rest still run.
int run(const Options &options)
{
    // A result on standard output, under any name, sends the report to standard error.
    const bool resultOnStdout = options.output == StandardStreamName
        || (!options.output.isEmpty() && namesStandardOutput(options.output))
        || (options.output.isEmpty() && options.files.contains(StandardStreamName));
    const int reportTo = resultOnStdout ? STDERR_FILENO : STDOUT_FILENO;
    // Standard input is read by one FILE only, in its turn.
    const int jobs = options.files.contains(StandardStreamName) ? 1
        : options.jobs > 0                                      ? options.jobs
                                                                : std::max(1, int(std::thread::hardware_concurrency()));

    int status = ExitSuccess;
    bool reporting = !options.quiet;
    doAll(options, resultOnStdout, jobs, [&](Outcome outcome) {
        for (const QString &message : std::as_const(outcome.messages))
            complain(message);
        if (outcome.failed) {
            status = ExitFailure;
            return;
        }
        if (!reporting)
            return;
        if (const int error = writeAll(reportTo, outcome.report.constData(), outcome.report.size())) {
            complain(messageOf(fileCreateError(StandardStreamName, qt_error_string(error))));
            reporting = false;
            status = ExitFailure;
        }
    });
    return status;
}

// Ended by a signal, the program first removes the temporary files it made, then
// ends as the signal would have ended it. A signal ignored from the start (nohup)
// stays ignored. A file grown past the limit on file sizes (ulimit -f) is a write
// error like any other, "File too large", rather than the end of the program; so is
// a pipe whose reader left.
void removeTemporaryFilesOnSignals()
{
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader that leaves (`| head`) makes a write fail with "Broken pipe": the
    // report stops, or the FILE whose result went there fails, and the batch goes on.
    ::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous
        {
        };
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = [](int caught) {
            ReplacingFile::removeTemporaryNames();
            ::signal(caught, SIG_DFL);
            ::raise(caught);
        };
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

// A standard stream closed by the caller (`>&-`) gets a stand-in that fails every
// use with "Bad file descriptor"; left closed, its number would go to the next file
// opened, and a result meant for standard output would be written into that file.
void standInForClosedStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        const int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

int main(int argc, char *argv[])
{
    // The buffers of one FILE are freed and made again for the next: the memory stays
    // with the program meanwhile rather than go back to the system and come again.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    standInForClosedStreams();
    noteGivenDescriptors();
    removeTemporaryFilesOnSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellomar-cli"));
    QCoreApplication::setApplicationVersion(programInfo::version);
    // The arguments as the system gave them: Qt's own list reads them as UTF-8 and
    // loses a file name in GBK.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(nameFromNative(argv[i]));
    const std::variant<Options, int> parsed = parseOptions(arguments);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    return run(std::get<Options>(parsed));
}
