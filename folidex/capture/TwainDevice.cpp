/*
 * Reaches scanners through a SANE library loaded at run time, so a machine without one simply has
 * no scanners. TwainDSM::Open yields one shared, initialised library per path, and TwainDS keeps a
 * reference to it while its device is open. A scan turns SANE frames into an 8-bit grey or RGB
 * buffer, then into a packed DIB that ScanToFile passes on to be saved. Failed opens, settings and
 * scans throw TwainError, whereas option queries answer with an empty or zero value. TwainDevice
 * stores the library path rather than the library, which can therefore unload between listing and
 * acquiring.
 */
#include "folidex/capture/TwainDevice.h"

#include "folidex/capture/CaptureLogInternal.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

// The signatures have to match sane.h, because Resolve casts the dlsym address to them unchecked.
// Open hands out a table only when every pointer was found, so callers need no null tests.
struct SaneApi
{
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
    void (*exit)();
    SANE_Status (*get_devices)(const SANE_Device***, SANE_Bool);
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
    void (*close)(SANE_Handle);
    const SANE_Option_Descriptor* (*get_option_descriptor)(SANE_Handle, SANE_Int);
    SANE_Status (*control_option)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
    SANE_Status (*get_parameters)(SANE_Handle, SANE_Parameters*);
    SANE_Status (*start)(SANE_Handle);
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
    void (*cancel)(SANE_Handle);
    SANE_String_Const (*strstatus)(SANE_Status);
};

namespace
{
// Held for the whole of Open, so that two threads asking for the same path cannot both initialise
// the library.
std::mutex g_dsmLock;
// Weak references, so that the map itself keeps no library loaded; an expired entry is replaced by
// the next successful Open of its path.
std::map<std::string, std::weak_ptr<TwainDSM>> g_dsms;

// The pointer type is deduced from the field being filled. A missing symbol gives false, which
// ends the && chain in Open.
template <class F> bool Resolve(void* module, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(module, name));
    return function != nullptr;
}

// The status text comes from the loaded library and is copied into the exception, so the message
// stays valid after the library is unloaded.
[[noreturn]] void Throw(const SaneApi& api, SANE_Status status, const char* operation)
{
    throw TwainError(int(status), operation, api.strstatus(status));
}

// SANE strings may be null, which std::string must not be constructed from.
std::string Text(SANE_String_Const text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

TwainError::TwainError(int status, const std::string& operation, const std::string& statusText)
    : ImageDeviceError(CaptureText("Scanner error") + ": " + statusText + " (" + operation + ")"),
      m_status(status)
{
}

std::shared_ptr<TwainDSM> TwainDSM::Open(const std::string& library)
{
    std::lock_guard<std::mutex> lock(g_dsmLock);
    // A path seen for the first time gets an empty entry here, whose lock() is null, and so goes
    // on to loading.
    if (std::shared_ptr<TwainDSM> open = g_dsms[library].lock())
        return open;
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a scan; RTLD_LOCAL
    // keeps the library's symbols from satisfying those of other modules.
    void* module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        pw::DebugLine(kCaptureLog, "no scanners: %s", ::dlerror());
        return nullptr;
    }
    auto api = std::make_unique<SaneApi>();
    const bool found = Resolve(module, "sane_init", api->init) && Resolve(module, "sane_exit", api->exit) &&
                       Resolve(module, "sane_get_devices", api->get_devices) &&
                       Resolve(module, "sane_open", api->open) && Resolve(module, "sane_close", api->close) &&
                       Resolve(module, "sane_get_option_descriptor", api->get_option_descriptor) &&
                       Resolve(module, "sane_control_option", api->control_option) &&
                       Resolve(module, "sane_get_parameters", api->get_parameters) &&
                       Resolve(module, "sane_start", api->start) && Resolve(module, "sane_read", api->read) &&
                       Resolve(module, "sane_cancel", api->cancel) &&
                       Resolve(module, "sane_strstatus", api->strstatus);
    SANE_Int version = 0;
    // The short circuit keeps sane_init from being called through an unset pointer. With a null
    // callback SANE cannot ask this program for a user name or password.
    if (!found || api->init(&version, nullptr) != SANE_STATUS_GOOD)
    {
        ::dlclose(module);
        return nullptr;
    }
    // Plain new, because std::make_shared cannot reach the private constructor. The object is
    // created only after sane_init succeeded, so its destructor can call exit without a test.
    std::shared_ptr<TwainDSM> dsm(new TwainDSM);
    dsm->m_module = module;
    dsm->m_api = std::move(api);
    g_dsms[library] = dsm;
    return dsm;
}

TwainDSM::~TwainDSM()
{
    // This must come before dlclose, since the function lives in the module being unloaded.
    m_api->exit();
    ::dlclose(m_module);
}

std::vector<TwainDSM::DeviceInfo> TwainDSM::devices()
{
    const SANE_Device** list = nullptr;
    // SANE_FALSE for "local only" lets network scanners be listed too.
    const SANE_Status status = m_api->get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        Throw(*m_api, status, "get devices");
    std::vector<DeviceInfo> found;
    // The list ends with a null pointer and belongs to SANE, which may replace it at the next
    // query, so the texts are copied.
    for (; list && *list; ++list)
        found.push_back(
            {Text((*list)->name), Text((*list)->vendor), Text((*list)->model), Text((*list)->type)});
    return found;
}

// The handle is stored only on success. When opening throws, the destructor does not run and
// nothing is closed.
TwainDS::TwainDS(TwainDSMPtr dsm, const std::string& deviceName) : m_dsm(std::move(dsm))
{
    SANE_Handle handle = nullptr;
    const SANE_Status status = m_dsm->api().open(deviceName.c_str(), &handle);
    if (status != SANE_STATUS_GOOD)
        Throw(m_dsm->api(), status, "open");
    m_handle = handle;
}

TwainDS::~TwainDS()
{
    // Runs before m_dsm is released, so the library is still loaded when the handle is closed.
    m_dsm->api().close(m_handle);
}

// Gives the index of the active option with this name, or -1. Callers look it up afresh each time,
// because setting one option can change which others are active.
int TwainDS::findOption(const char* name) const
{
    // Option 0 holds the option count, so the search starts at 1; a null descriptor marks the end.
    for (SANE_Int i = 1;; ++i)
    {
        const SANE_Option_Descriptor* option = m_dsm->api().get_option_descriptor(m_handle, i);
        if (!option)
            return -1;
        // Group headings and the like may have no name, hence the null test before strcmp.
        if (option->name && std::strcmp(option->name, name) == 0 && SANE_OPTION_IS_ACTIVE(option->cap))
            return i;
    }
}

std::vector<std::string> TwainDS::modes() const
{
    std::vector<std::string> found;
    const int index = findOption(SANE_NAME_SCAN_MODE);
    const SANE_Option_Descriptor* option =
        index < 0 ? nullptr : m_dsm->api().get_option_descriptor(m_handle, index);
    // Other constraint types use other members of the union, so string_list may be read only after
    // this test. The list ends with a null pointer.
    if (option && option->type == SANE_TYPE_STRING && option->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* text = option->constraint.string_list; *text; ++text)
            found.push_back(*text);
    return found;
}

std::string TwainDS::mode() const
{
    const int index = findOption(SANE_NAME_SCAN_MODE);
    const SANE_Option_Descriptor* option =
        index < 0 ? nullptr : m_dsm->api().get_option_descriptor(m_handle, index);
    if (!option || option->type != SANE_TYPE_STRING || option->size <= 0)
        return {};
    // The extra zero byte ends the text even if the device fills all of option->size.
    std::vector<char> value(size_t(option->size) + 1, '\0');
    if (m_dsm->api().control_option(m_handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return {};
    return value.data();
}

void TwainDS::setMode(const std::string& mode)
{
    const int index = findOption(SANE_NAME_SCAN_MODE);
    if (index < 0)
        return;
    const SANE_Option_Descriptor* option = m_dsm->api().get_option_descriptor(m_handle, index);
    // The buffer covers the option's declared size, which a driver may access in full, and also
    // the text with its terminator. With size 10, "Gray" gets max(10, 5) = 10 bytes, zero-filled;
    // with size 3, "Color" gets 6.
    std::vector<char> value(std::max<size_t>(size_t(std::max(option->size, 0)), mode.size() + 1), '\0');
    std::memcpy(value.data(), mode.c_str(), mode.size());
    const SANE_Status status =
        m_dsm->api().control_option(m_handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        Throw(m_dsm->api(), status, "set mode");
}

std::vector<int> TwainDS::resolutions() const
{
    std::vector<int> found;
    const int index = findOption(SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor* option =
        index < 0 ? nullptr : m_dsm->api().get_option_descriptor(m_handle, index);
    if (!option || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED))
        return found;
    // SANE_Fixed has 16 fractional bits: the word 19660800 is 300.0 and gives 300. Adding 0.5
    // rounds a value such as 299.99 to 300 instead of cutting it to 299.
    const auto value = [option](SANE_Word word)
    { return option->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(word) + 0.5) : int(word); };
    // Element 0 of a word list is its length: {3, 75, 150, 300} yields 75, 150 and 300.
    if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST)
        for (SANE_Int i = 1; i <= option->constraint.word_list[0]; ++i)
            found.push_back(value(option->constraint.word_list[i]));
    else if (option->constraint_type == SANE_CONSTRAINT_RANGE)
    {
        const int low = value(option->constraint.range->min), high = value(option->constraint.range->max);
        // A range is offered as its two ends and the customary steps between them. For 50 to 600
        // that is 50, 75, 100, 150, 200, 300, 400 and 600: 1200 is out of range, and the second
        // 600 is a duplicate.
        for (int dpi : {low, 75, 100, 150, 200, 300, 400, 600, 1200, high})
            if (dpi >= low && dpi <= high && std::find(found.begin(), found.end(), dpi) == found.end())
                found.push_back(dpi);
        std::sort(found.begin(), found.end());
    }
    return found;
}

int TwainDS::resolution() const
{
    const int index = findOption(SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor* option =
        index < 0 ? nullptr : m_dsm->api().get_option_descriptor(m_handle, index);
    SANE_Word word = 0;
    // An option of another size would not fit the single word passed as the buffer. The 0 returned
    // means "unknown", which ScanResolutions replaces with its usual value.
    if (!option || option->size != sizeof(SANE_Word) ||
        m_dsm->api().control_option(m_handle, index, SANE_ACTION_GET_VALUE, &word, nullptr) !=
            SANE_STATUS_GOOD)
        return 0;
    return option->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(word) + 0.5) : int(word);
}

void TwainDS::setResolution(int dpi)
{
    const int index = findOption(SANE_NAME_SCAN_RESOLUTION);
    if (index < 0)
        return;
    const SANE_Option_Descriptor* option = m_dsm->api().get_option_descriptor(m_handle, index);
    // An option holding several words cannot be set from one, so the device keeps its setting.
    if (option->size != sizeof(SANE_Word))
        return;
    SANE_Word word = option->type == SANE_TYPE_FIXED ? SANE_FIX(double(dpi)) : SANE_Word(dpi);
    const SANE_Status status =
        m_dsm->api().control_option(m_handle, index, SANE_ACTION_SET_VALUE, &word, nullptr);
    if (status != SANE_STATUS_GOOD)
        Throw(m_dsm->api(), status, "set resolution");
}

namespace
{
// The 8-bit value of sample `i` of a row at the frame's depth.
uint8_t Sample(const uint8_t* row, size_t i, int depth, bool oneIsBlack)
{
    switch (depth)
    {
    case 1:
    {
        const bool set = (row[i / 8] >> (7 - i % 8)) & 1;
        return set != oneIsBlack ? 255 : 0;
    }
    case 16:
    {
        uint16_t value;
        std::memcpy(&value, row + 2 * i, 2);
        return uint8_t(value >> 8);
    }
    default:
        return row[i];
    }
}
} // namespace

// Each turn of the outer loop reads one SANE frame. A grey or RGB picture comes in one frame,
// while a three-pass scanner sends red, green and blue frames that are merged into one buffer.
PackedDib TwainDS::scan(const std::function<bool(int)>& progress)
{
    const SaneApi& api = m_dsm->api();
    // Calls sane_cancel on every way out: success, a stop by `progress` or an exception. SANE
    // expects it after a completed scan as well, before the device can be used for another.
    struct Cancel
    {
        const SaneApi& api;
        void* handle;
        ~Cancel() { api.cancel(handle); }
    } cancel{api, m_handle};

    int width = 0, height = 0;
    bool grey = true;
    std::vector<uint8_t> rgb; // top-down, 3 bytes a pixel, or 1 for grey
    for (;;)
    {
        SANE_Status status = api.start(m_handle);
        if (status != SANE_STATUS_GOOD)
            Throw(api, status, "start");
        SANE_Parameters frame;
        status = api.get_parameters(m_handle, &frame);
        if (status != SANE_STATUS_GOOD)
            Throw(api, status, "get parameters");
        // Also keeps the line count below from dividing by zero.
        if (frame.bytes_per_line <= 0 || frame.pixels_per_line <= 0 ||
            (frame.depth != 1 && frame.depth != 8 && frame.depth != 16))
            Throw(api, SANE_STATUS_UNSUPPORTED, "get parameters");
        std::vector<uint8_t> bytes;
        // SANE reports -1 lines when the height is not known beforehand; the buffer then grows as
        // data arrives and `progress` is not called.
        if (frame.lines > 0)
            bytes.reserve(size_t(frame.bytes_per_line) * size_t(frame.lines));
        std::vector<uint8_t> block(64 * 1024);
        for (;;)
        {
            SANE_Int got = 0;
            status = api.read(m_handle, block.data(), SANE_Int(block.size()), &got);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                Throw(api, status, "read");
            // A read may deliver less than a full block, so only `got` bytes are valid.
            bytes.insert(bytes.end(), block.begin(), block.begin() + got);
            if (progress && frame.lines > 0)
            {
                const size_t total = size_t(frame.bytes_per_line) * size_t(frame.lines);
                // The percentage is that of the current frame, so it starts again with each pass
                // of a three-pass scan.
                if (!progress(int(std::min<size_t>(100, bytes.size() * 100 / std::max<size_t>(total, 1)))))
                    return {};
            }
        }
        // The height comes from the bytes received, not from the announced lines, and an
        // incomplete last line is dropped: 25600 bytes at 2550 a line make 10 lines.
        const int lines = int(bytes.size() / size_t(frame.bytes_per_line));
        if (lines <= 0)
            Throw(api, SANE_STATUS_IO_ERROR, "read");
        const bool single = frame.format == SANE_FRAME_RED || frame.format == SANE_FRAME_GREEN ||
                            frame.format == SANE_FRAME_BLUE;
        // A grey or RGB frame starts the picture; of the colour planes only the first does, so
        // that the later ones add to its buffer.
        if (frame.format == SANE_FRAME_GRAY || frame.format == SANE_FRAME_RGB || rgb.empty())
        {
            width = frame.pixels_per_line;
            height = lines;
            grey = frame.format == SANE_FRAME_GRAY;
            rgb.assign(size_t(width) * size_t(height) * (grey ? 1 : 3), 0);
        }
        // Later planes are read by the first one's size, so a shorter one would be read past its
        // end. Surplus lines are ignored.
        if (frame.pixels_per_line != width || lines < height)
            Throw(api, SANE_STATUS_INVAL, "read");
        const int channels = frame.format == SANE_FRAME_RGB ? 3 : 1;
        const int offset = frame.format == SANE_FRAME_GREEN ? 1 : frame.format == SANE_FRAME_BLUE ? 2 : 0;
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* row = bytes.data() + size_t(y) * size_t(frame.bytes_per_line);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                {
                    const size_t sample = size_t(x) * size_t(channels) + size_t(c);
                    // In SANE's 1-bit grey frames a set bit is black, whereas in colour frames it
                    // is full intensity.
                    const uint8_t value = Sample(row, sample, frame.depth, frame.format == SANE_FRAME_GRAY);
                    if (grey)
                        rgb[size_t(y) * size_t(width) + size_t(x)] = value;
                    else
                        rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(single ? offset : c)] =
                            value;
                }
        }
        // Not set after the red and green passes; the next frame is then started without a cancel
        // in between.
        if (frame.last_frame)
            break;
    }
    return grey ? MakeDibFromGrey(width, height, rgb.data()) : MakeDibFromRgb(width, height, rgb.data());
}

ScanResolutionChoice ScanResolutions(std::vector<int> offered, int current)
{
    ScanResolutionChoice choice;
    if (offered.empty())
        return choice;
    constexpr int kUsual = 300;
    const int wanted = current > 0 ? current : kUsual;
    // The device's own resolution is offered even where its range lists other steps.
    if (current > 0 && std::find(offered.begin(), offered.end(), current) == offered.end() &&
        current >= *std::min_element(offered.begin(), offered.end()) &&
        current <= *std::max_element(offered.begin(), offered.end()))
    {
        offered.push_back(current);
        std::sort(offered.begin(), offered.end());
    }
    // The strict comparison keeps the earlier entry on a tie: with 200 and 400 offered and 300
    // wanted, the start is 200.
    for (size_t i = 1; i < offered.size(); ++i)
        if (std::abs(offered[i] - wanted) < std::abs(offered[choice.start] - wanted))
            choice.start = i;
    choice.offered = std::move(offered);
    return choice;
}

TempImageFilePtr ScanToFile(TwainDS& source, const AcquireRequest& request,
                            const std::function<bool(int)>& progress)
{
    PackedDib dib = source.scan(progress);
    // An empty bitmap is a scan stopped by `progress`, not an error.
    if (dib.empty())
        return nullptr;
    return SaveCapturedBitmap(std::move(dib), request, SuggestedName{request.folder, "TWAIN", "BMP"});
}

TwainDevice::TwainDevice(std::string library, TwainDSM::DeviceInfo info)
    : m_library(std::move(library)), m_info(std::move(info))
{
}

std::string TwainDevice::name() const
{
    std::string text = m_info.vendor;
    if (!m_info.model.empty())
        text += (text.empty() ? "" : " ") + m_info.model;
    // The SANE name tells two scanners of the same model apart: vendor "Acme", model "S1" and name
    // "x:1" give "Acme S1 (x:1)".
    return text.empty() ? m_info.name : text + " (" + m_info.name + ")";
}

ImageDevicePtr TwainDeviceEnumerator::next()
{
    if (!m_dsm)
    {
        m_dsm = TwainDSM::Open(m_library);
        if (!m_dsm)
            return nullptr;
        try
        {
            // A failed query is logged and treated as an empty list, so the enumeration ends
            // normally.
            m_devices = m_dsm->devices();
        }
        catch (const TwainError& error)
        {
            pw::DebugLine(kCaptureLog, "no scanners: %s", error.what());
            m_devices.clear();
        }
        m_next = 0;
    }
    if (m_next >= m_devices.size())
    {
        // The end drops the library and resets the state, so a further call starts a new
        // enumeration with a fresh device list.
        m_dsm = nullptr;
        m_devices.clear();
        return nullptr;
    }
    return std::make_shared<TwainDevice>(m_library, m_devices[m_next++]);
}
