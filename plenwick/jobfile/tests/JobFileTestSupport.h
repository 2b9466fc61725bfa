// Helpers of the job-file tests: scripted user-interface answers, a temporary folder, raw
// access to the streams of a compound file, and the independent reader of compound files.
#pragma once

#include "platform/storage/StorageApi.h"
#include "platform/testsupport/PythonScript.h"
#include "shared/foundation/Event.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/UiServices.h"
#include "shared/testsupport/EventRecorder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <typeinfo>
#include <vector>

/// Answers file choosers and message boxes from scripts; an unscripted call fails the test.
class ScriptedUi : public UiServices
{
public:
    ScriptedUi() { m_previous = SetUiServices(this); }
    ~ScriptedUi() override { SetUiServices(m_previous); }

    std::deque<QString> files; // an empty text cancels
    std::deque<int> answers;
    QStringList titles;
    QStringList messages;
    QStringList busyTexts;
    int busyDepth = 0;

    bool ChooseFile(bool, const QString& title, const QString&, const QString&, QString& path) override
    {
        titles << title;
        if (files.empty())
        {
            ADD_FAILURE() << "unexpected file chooser: " << title.toStdString();
            return false;
        }
        const QString answer = files.front();
        files.pop_front();
        if (answer.isEmpty())
            return false;
        path = answer;
        return true;
    }
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        messages << text;
        if (answers.empty())
        {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return IDCANCEL;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BeginBusy(const QString& text, int) override
    {
        busyTexts << text;
        ++busyDepth;
    }
    void EndBusy() override { --busyDepth; }

private:
    UiServices* m_previous = nullptr;
};

inline std::u16string Ole(const QString& text)
{
    return text.toStdU16String();
}

/// The bytes of a stream of `root`; empty when it cannot be read.
inline std::vector<uint8_t> ReadRootStream(IStorage* root, const QString& name)
{
    ComPtr<IStream> stream;
    if (FAILED(root->OpenStream(Ole(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                stream.ReleaseAndGetAddressOf())))
        return {};
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    return bytes;
}

/// The bytes of a root stream of the compound file at `path` (which no one may hold open for
/// writing); empty when it cannot be read.
inline std::vector<uint8_t> ReadRootStream(const QString& path, const QString& name)
{
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(Ole(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0,
                              root.ReleaseAndGetAddressOf())))
        return {};
    return ReadRootStream(root.Get(), name);
}

/// Writes a compound file whose root holds the given streams.
inline void WriteCompoundFile(const QString& path,
                              const std::vector<std::pair<QString, std::vector<uint8_t>>>& streams)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Ole(path).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                               root.ReleaseAndGetAddressOf()),
              S_OK);
    for (const auto& [name, bytes] : streams)
    {
        ComPtr<IStream> stream;
        ASSERT_EQ(root->CreateStream(Ole(name).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                     0, 0, stream.ReleaseAndGetAddressOf()),
                  S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Runs an olefile script on the compound file at `path` (the script's first argument): the lines
/// it prints, without the empty ones, in `lines`. A script that does not end with status 0
/// fails the test; the tests skip with SKIP_WITHOUT_OLEFILE() where the reader is missing.
inline void RunOlefileScript(const char* script, const QString& path, QStringList& lines)
{
    const testsupport::ScriptRun run =
        testsupport::RunPythonScript(script, {path.toLocal8Bit().toStdString()}, 30);
    ASSERT_EQ(run.exitStatus, 0) << run.failure << run.err;
    lines =
        QString::fromLatin1(QByteArray::fromStdString(run.out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// What the independent reader python3-olefile sees in the compound file at `path`: a line
/// "name hex" for every stream and "name/" for every storage, names joined with "/", in the
/// reader's order. A reader that does not run fails the test.
inline QStringList OlefileListing(const QString& path)
{
    static const char* const script = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=True):
    name = '/'.join(entry)
    if ole.get_type(entry) == olefile.STGTY_STREAM:
        print(name, ole.openstream(entry).read().hex())
    else:
        print(name + '/')
)";
    QStringList lines;
    RunOlefileScript(script, path, lines);
    return lines;
}

/// OlefileListing as a map from each element's name to its bytes in hex ("" for a storage, whose
/// name ends with "/").
inline std::map<QString, QString> OlefileElements(const QString& path)
{
    std::map<QString, QString> elements;
    for (const QString& line : OlefileListing(path))
    {
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            elements[line] = QString();
        else
            elements[line.left(blank)] = line.mid(blank + 1);
    }
    return elements;
}
