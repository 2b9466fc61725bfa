/*
 * Finds cameras and picture folders through libgphoto2, lists their files and copies a chosen one
 * to a temporary file. WiaEnumerator yields devices as pairs of model and port, and WiaCamera
 * connects to such a pair for as long as it lives. CameraPictureToFile downloads a picture into
 * memory, names it by its MIME type and writes it out. Negative libgphoto2 results mostly become
 * WiaError through Check, while detection failures merely leave the list shorter.
 */
#include "folidex/capture/WiaDevice.h"

#include "folidex/capture/CapturedBitmap.h"

#include <gphoto2/gphoto2.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace
{
// libgphoto2 reports errors as negative numbers. Zero and above is success, so a lookup that
// returns an index can be checked in the same way.
void Check(int result, const char* operation)
{
    if (result < GP_OK)
        throw WiaError(result, operation);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The root already ends in a slash: "/" and "DCIM" give "/DCIM", and "/DCIM" and "100" give
// "/DCIM/100".
std::string JoinFolder(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}
} // namespace

WiaError::WiaError(int result, const std::string& operation)
    : ImageDeviceError(CaptureText("Camera error") + ": " + gp_result_as_string(result) + " (" + operation +
                       ")"),
      m_result(result)
{
}

struct WiaCamera::State
{
    GPContext* context = nullptr;
    Camera* camera = nullptr;
    ~State()
    {
        // The camera goes first, because gp_camera_exit still uses the context. Both tests are
        // needed, since a constructor that fails early leaves pointers null.
        if (camera)
        {
            gp_camera_exit(camera, context);
            gp_camera_unref(camera);
        }
        if (context)
            gp_context_unref(context);
    }
};

// The driver and the port must both be set before gp_camera_init connects. When a step throws, the
// already built m_state releases the camera and context, although ~WiaCamera does not run.
WiaCamera::WiaCamera(const std::string& model, const std::string& port) : m_state(std::make_unique<State>())
{
    m_state->context = gp_context_new();
    Check(gp_camera_new(&m_state->camera), "new camera");

    CameraAbilitiesList* abilitiesList = nullptr;
    Check(gp_abilities_list_new(&abilitiesList), "abilities");
    struct FreeAbilities
    {
        CameraAbilitiesList* list;
        ~FreeAbilities() { gp_abilities_list_free(list); }
    } freeAbilities{abilitiesList};
    Check(gp_abilities_list_load(abilitiesList, m_state->context), "abilities");
    // The result is an index into the list, or a negative error if no driver has this model name.
    const int model_ = gp_abilities_list_lookup_model(abilitiesList, model.c_str());
    Check(model_, "camera model");
    CameraAbilities abilities;
    Check(gp_abilities_list_get_abilities(abilitiesList, model_, &abilities), "camera model");
    Check(gp_camera_set_abilities(m_state->camera, abilities), "camera model");

    GPPortInfoList* ports = nullptr;
    Check(gp_port_info_list_new(&ports), "ports");
    struct FreePorts
    {
        GPPortInfoList* list;
        ~FreePorts() { gp_port_info_list_free(list); }
    } freePorts{ports};
    Check(gp_port_info_list_load(ports), "ports");
    // Looks up the port by its path, the text that the enumerator stored with the model.
    const int portIndex = gp_port_info_list_lookup_path(ports, port.c_str());
    Check(portIndex, "port");
    GPPortInfo info;
    Check(gp_port_info_list_get_info(ports, portIndex, &info), "port");
    Check(gp_camera_set_port_info(m_state->camera, info), "port");
    Check(gp_camera_init(m_state->camera, m_state->context), "connect");
}

// Defaulted here, where State is complete, as the unique_ptr needs for deleting it.
WiaCamera::~WiaCamera() = default;

// Adds a folder's own files first and then descends, so `found` is in depth-first order. An error
// in one subfolder ends the whole listing with an exception.
void WiaCamera::listFolder(const std::string& folder, std::vector<CameraPicture>& found, int depth)
{
    CameraList* list = nullptr;
    Check(gp_list_new(&list), "list");
    struct FreeList
    {
        CameraList* list;
        ~FreeList() { gp_list_free(list); }
    } freeList{list};
    Check(gp_camera_folder_list_files(m_state->camera, folder.c_str(), list, m_state->context), "list files");
    for (int i = 0, n = gp_list_count(list); i < n; ++i)
    {
        const char* name = nullptr;
        gp_list_get_name(list, i, &name);
        if (name)
            found.push_back({folder, name});
    }
    // Bounds the recursion: the root has depth 0, and a folder at depth 16 still has its files
    // listed but not its subfolders.
    if (depth >= 16)
        return;
    // The same list is used for the folders, so the file names have to be removed first.
    gp_list_reset(list);
    Check(gp_camera_folder_list_folders(m_state->camera, folder.c_str(), list, m_state->context),
          "list folders");
    std::vector<std::string> folders;
    for (int i = 0, n = gp_list_count(list); i < n; ++i)
    {
        const char* name = nullptr;
        gp_list_get_name(list, i, &name);
        if (name)
            folders.push_back(name);
    }
    for (const std::string& name : folders)
        listFolder(JoinFolder(folder, name), found, depth + 1);
}

std::vector<CameraPicture> WiaCamera::pictures()
{
    std::vector<CameraPicture> found;
    listFolder("/", found, 0);
    return found;
}

std::vector<uint8_t> WiaCamera::download(const CameraPicture& picture, std::string& mimeType)
{
    CameraFile* file = nullptr;
    Check(gp_file_new(&file), "transfer");
    struct FreeFile
    {
        CameraFile* file;
        ~FreeFile() { gp_file_unref(file); }
    } freeFile{file};
    Check(gp_camera_file_get(m_state->camera, picture.folder.c_str(), picture.name.c_str(),
                             GP_FILE_TYPE_NORMAL, file, m_state->context),
          "transfer");
    // The data belongs to `file`, which is released on return; the bytes are copied into the
    // result before that.
    const char* data = nullptr;
    unsigned long size = 0;
    Check(gp_file_get_data_and_size(file, &data, &size), "transfer");
    const char* mime = nullptr;
    mimeType = gp_file_get_mime_type(file, &mime) >= GP_OK && mime ? mime : "";
    // An unknown type counts as none, so that PictureExtension can fall back on the file name.
    if (mimeType.empty() || mimeType == GP_MIME_UNKNOWN)
    {
        // Some drivers name the type only in the file's information.
        CameraFileInfo info{};
        mimeType = gp_camera_file_get_info(m_state->camera, picture.folder.c_str(), picture.name.c_str(),
                                           &info, m_state->context) >= GP_OK &&
                           (info.file.fields & GP_FILE_INFO_TYPE) &&
                           std::strcmp(info.file.type, GP_MIME_UNKNOWN) != 0
                       ? info.file.type
                       : "";
    }
    return std::vector<uint8_t>(data, data + size);
}

// A known MIME type wins over the file name. Otherwise the name's own extension is used with its
// case kept: "IMG_1.CR2" gives "CR2", while ".hidden" and names without a dot give none.
std::string PictureExtension(const std::string& mimeType, const std::string& fileName)
{
    static const std::map<std::string, std::string> byType = {
        {"image/bmp", "bmp"},   {"image/x-ms-bmp", "bmp"}, {"image/jpeg", "jpg"}, {"image/png", "png"},
        {"image/tiff", "tiff"}, {"image/jp2", "jp2"},      {"image/jpx", "jp2"},
    };
    // MIME types are case-insensitive, and the table's keys are lower case.
    const auto known = byType.find(Lower(mimeType));
    if (known != byType.end())
        return known->second;
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot + 1);
}

std::string SuggestedPictureName(const std::string& fileName, const std::string& mimeType)
{
    // Drops any directory part, with either kind of slash, so that the name can be appended to the
    // request's folder.
    const size_t slash = fileName.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    // ".jpg" has an empty base, and ".." is cut to "."; with the type "image/jpeg" both become
    // "WIA.jpg".
    if (base.empty() || base == "." || base == "..")
        base = "WIA";
    const std::string extension = PictureExtension(mimeType, name);
    // The extension is replaced rather than added: "IMG_0001.JPG" with "image/jpeg" gives
    // "IMG_0001.jpg".
    return extension.empty() ? base : base + "." + extension;
}

TempImageFilePtr CameraPictureToFile(WiaCamera& camera, const CameraPicture& picture,
                                     const AcquireRequest& request)
{
    std::string mimeType;
    const std::vector<uint8_t> bytes = camera.download(picture, mimeType);
    if (bytes.empty())
        throw WiaError(CaptureText("The camera delivered no picture file."));
    auto file = std::make_shared<TempImageFile>();
    file->createFor(request.folder, request.folder + "/" + SuggestedPictureName(picture.name, mimeType));
    size_t written = 0;
    // write may store fewer bytes than asked, so the loop continues from `written` until the whole
    // picture is in the file.
    while (written < bytes.size())
    {
        const ssize_t n = ::write(file->handle(), bytes.data() + written, bytes.size() - written);
        if (n < 0)
        {
            // Interrupted by a signal before anything was written, so the same part is tried
            // again.
            if (errno == EINTR)
                continue;
            throw win32_error::FromErrno(errno, file->path());
        }
        written += size_t(n);
    }
    // Comes after the loop because the file must still be written until then.
    file->lockAgainstWriters();
    return file;
}

WiaDevice::WiaDevice(std::string model, std::string port) : m_model(std::move(model)), m_port(std::move(port))
{
}

std::string WiaDevice::name() const
{
    // Folder entries share one model name, so the path after the five characters of "disk:" tells
    // them apart: "disk:/media/card" gives "Directory Browse (/media/card)".
    if (m_port.rfind("disk:", 0) == 0)
        return m_model + " (" + m_port.substr(5) + ")";
    return m_model;
}

// The first call gathers the folders and, if asked to, the detected cameras; later calls hand them
// out one by one.
ImageDevicePtr WiaEnumerator::next()
{
    if (!m_started)
    {
        m_started = true;
        // "Directory Browse" is libgphoto2's driver for plain directories, so WiaCamera can open a
        // folder just like a camera.
        for (const std::string& folder : m_folders)
            m_found.emplace_back("Directory Browse", "disk:" + folder);
        if (m_detect)
        {
            GPContext* context = gp_context_new();
            CameraList* list = nullptr;
            if (gp_list_new(&list) >= GP_OK)
            {
                if (gp_camera_autodetect(list, context) >= GP_OK)
                    for (int i = 0, n = gp_list_count(list); i < n; ++i)
                    {
                        const char* model = nullptr;
                        const char* port = nullptr;
                        gp_list_get_name(list, i, &model);
                        gp_list_get_value(list, i, &port);
                        // The texts belong to the list and are copied before it is freed.
                        if (model && port)
                            m_found.emplace_back(model, port);
                    }
                gp_list_free(list);
            }
            gp_context_unref(context);
        }
    }
    if (m_next >= m_found.size())
    {
        // Reaching the end resets everything, so the next call detects anew and notices cameras
        // plugged in since.
        m_started = false;
        m_found.clear();
        m_next = 0;
        return nullptr;
    }
    const auto& [model, port] = m_found[m_next++];
    return std::make_shared<WiaDevice>(model, port);
}
