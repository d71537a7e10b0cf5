#include "textarea/DocumentLoader.h"

#include <algorithm>
#include <new>

#ifdef VELLOMAR_SCINTILLA_HEADERS
// Scintilla's own interface, where its headers are at hand (the Win32 window's build).
#include <ILoader.h>
using Loader = Scintilla::ILoader;
#else
// QScintilla installs no ILoader.h: declared here as its Scintilla declares it, name
// and all, as the object behind it is one of Scintilla's (and a check of the object's
// type goes by the name).
class ILoader
{
public:
    virtual int Release() = 0;
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0; // an SC_STATUS_ code
    virtual void *ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};
using Loader = ILoader;
#endif

namespace vellomar {

namespace {

Loader *loaderOf(void *loader)
{
    return static_cast<Loader *>(loader);
}

} // namespace

DocumentLoader::DocumentLoader(const scintilla::Calls &factory, std::ptrdiff_t bytes)
{
    using scintilla::Message;
    // Room for the display breaks too, and one byte more: the component moves the
    // whole text to a larger buffer when an addition would fill its room exactly.
    const std::ptrdiff_t room = bytes + bytes / DisplayPieces::PieceBytes + 64;
    // A document without styling, as the text area's.
    const std::intptr_t made
        = factory.call(Message::CreateLoader, std::uintptr_t(room), scintilla::value::DocumentWithoutStyles);
    // The component catches a failed allocation itself and answers 0.
    factory.call(Message::SetStatus, 0);
    if (made == 0)
        throw std::bad_alloc();
    m_loader = reinterpret_cast<Loader *>(made); // NOLINT(performance-no-int-to-ptr): handed out so
}

DocumentLoader::~DocumentLoader()
{
    if (m_loader)
        loaderOf(m_loader)->Release();
}

void DocumentLoader::append(std::string_view utf8)
{
    // Runs of the text between display breaks go in whole, not piece by piece.
    const char *run = utf8.data();
    std::ptrdiff_t runSize = 0;
    int status = 0;
    const auto addRun = [&] {
        if (status == 0 && runSize > 0)
            status = loaderOf(m_loader)->AddData(run, runSize);
    };
    m_pieces.feed(utf8.data(), utf8.data() + utf8.size(), [&](const char *data, std::ptrdiff_t size) {
        if (data == run + runSize) {
            runSize += size;
            return;
        }
        addRun();
        run = data;
        runSize = size;
    });
    addRun();
    if (status != 0)
        throw std::bad_alloc();
}

void *DocumentLoader::takeDocument()
{
    void *document = loaderOf(m_loader)->ConvertToDocument();
    m_loader = nullptr;
    return document;
}

void fill(DocumentLoader &document, std::string_view text, Progress &progress)
{
    progress.startStage(std::int64_t(text.size()));
    constexpr std::size_t SliceSize = 4 << 20;
    for (std::size_t at = 0; at < text.size(); at += SliceSize) {
        document.append(text.substr(at, SliceSize));
        progress.report(std::int64_t(std::min(at + SliceSize, text.size())));
    }
}

} // namespace vellomar
