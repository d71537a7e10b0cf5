#include "app/DocumentLoader.h"

#include <Qsci/qsciscintillabase.h>

#include <cstddef>
#include <new>

// Scintilla's loader interface, which QScintilla does not install: declared as
// Scintilla declares it, name and all, as the object behind it is one of Scintilla's.
class ILoader
{
public:
    virtual int Release() = 0;
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0; // an SC_STATUS_ code
    virtual void *ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};

namespace vellomar {

DocumentLoader::DocumentLoader(QsciScintillaBase &factory, qsizetype bytes)
{
    // Room for the display breaks too, and one byte more: the component moves the
    // whole text to a larger buffer when an addition would fill its room exactly.
    const qsizetype room = bytes + bytes / DisplayPieces::PieceBytes + 64;
    // A document without styling, as the text area's: see TextArea::useNewDocument().
    const long made = factory.SendScintilla(QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(room),
                                            long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    // The component catches a failed allocation itself and answers 0.
    factory.SendScintilla(QsciScintillaBase::SCI_SETSTATUS, 0UL);
    if (made == 0)
        throw std::bad_alloc();
    m_loader = reinterpret_cast<ILoader *>(made); // NOLINT(performance-no-int-to-ptr): handed out as an integer
}

DocumentLoader::~DocumentLoader()
{
    if (m_loader)
        m_loader->Release();
}

void DocumentLoader::append(QByteArrayView utf8)
{
    // Runs of the text between display breaks go in whole, not piece by piece.
    const char *run = utf8.data();
    qsizetype runSize = 0;
    int status = 0;
    const auto addRun = [&] {
        if (status == 0 && runSize > 0)
            status = m_loader->AddData(run, runSize);
    };
    m_pieces.feed(utf8.data(), utf8.data() + utf8.size(), [&](const char *data, qsizetype size) {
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
    void *document = m_loader->ConvertToDocument();
    m_loader = nullptr;
    return document;
}

} // namespace vellomar
