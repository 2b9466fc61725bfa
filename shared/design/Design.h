// The design model: the design interface, the design instance, the template kept in a template
// file with its versions, cut marks and header texts, the thirteen template kinds, the holder the
// editor shares, the per-kind default sizes and the design events.
#pragma once

#include "shared/design/CutMarks.h"
#include "shared/design/DesignFile.h"
#include "shared/design/DesignImages.h"
#include "shared/design/LengthUnits.h"
#include "shared/foundation/Event.h"
#include "shared/foundation/EventSource.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class RegistryStore;

/// Version numbers.
enum DesignVersion : int
{
    kVersionDefault = 0,
    kVersionPreview = 1,
    kVersionCustomer = 2,
};

// The design's events, fired through its event source; no payload.
class DesignFileNewEvent : public Event
{
};
class DesignFileOpenEvent : public Event
{
};
class DesignFileSaveEvent : public Event
{
};
class DesignFileCloseEvent : public Event
{
};

/// Four words no caller reads.
struct DesignAuxQuad
{
    int32_t values[4] = {0, 0, 0, 0};
};
struct DesignAuxEntry
{
    QString text;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

/// The design interface every user of a design calls. Layouts are returned as new references.
/// The fresh flag asks for a layout of the caller's own (outside edit mode a template then loads
/// an independent object it does not keep).
class CDesign
{
public:
    virtual ~CDesign();

    virtual int GetKind() const = 0;
    virtual int IsAbstract() const = 0;
    virtual int KindFlagA() const = 0;
    virtual bool KindFlagB() const = 0;
    virtual bool AllowsCutMarks() const = 0;
    virtual bool AllowsHoles() const { return true; }
    virtual bool AllowsOrientationVersions() const { return false; }
    virtual bool AllowsPreviewVersion() const { return false; }
    virtual bool AllowsCustomerVersion() const { return false; }
    virtual bool KindFlagC() const { return false; }
    virtual bool KindFlagD() const { return false; }
    virtual bool HasOrientationVersions(int version)
    {
        return version == kVersionDefault && HasOrientationVersions();
    }
    virtual bool HasOrientationVersions() { return false; }
    virtual ComPtr<jvxImage::IComposite> GetVersionImage(bool fresh) = 0;
    virtual ComPtr<jvxImage::IComposite> GetVersionImage(int version, bool fresh);
    ComPtr<jvxImage::IComposite> GetImageDefault(bool fresh)
    {
        return GetVersionImage(kVersionDefault, fresh);
    }
    virtual ComPtr<jvxImage::IComposite> GetHorizontalImage(int version, bool fresh);
    /// The base throws _com_error (E_FAIL): a design that is not a template has no variants.
    virtual ComPtr<jvxImage::IComposite> GetHorizontalImage(bool fresh);
    virtual ComPtr<jvxImage::IComposite> GetVerticalImage(int version, bool fresh);
    virtual ComPtr<jvxImage::IComposite> GetVerticalImage(bool fresh);
    virtual bool HasVersion(int version) const { return version == kVersionDefault; }
    virtual void MakeOrientationVersions(int) {}
    virtual void KeepHorizontalVersion(int) {}
    virtual void KeepVerticalVersion(int) {}
    virtual void MakePreviewVersion() {}
    virtual void DiscardPreviewVersion() {}
    virtual void MakeCustomerVersion() {}
    virtual void DiscardCustomerVersion() {}
    virtual CutMarks* GetCutMarks() = 0;
    virtual DesignAuxQuad GetAuxQuad() const { return {}; }
    virtual std::vector<QString> GetAuxList() const { return {}; }
    virtual std::vector<int32_t> GetAuxArray() const { return {}; }
    virtual DesignAuxEntry GetAuxEntry(int, int) const { return {}; }

    // The operations that follow those above; every design in this system is an instance.
    virtual bool IsResizable() const { return false; }
    virtual bool IsEditable() const { return false; }
    virtual bool IsNew() const { return false; }
    virtual bool KindFlagE() const { return false; }
    virtual void SetCutMarks(const CutMarks&) {}
    virtual void SetAuxValue(int) {}
    virtual const char16_t* GetVersionName(int) const { return nullptr; }
    virtual const char16_t* GetHorizontalVersionName(int) const { return nullptr; }
    virtual const char16_t* GetVerticalVersionName(int) const { return nullptr; }
};

/// A design that is an event source and carries a modified flag.
class CDesignInstance : public CDesign, public EventSource
{
public:
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

protected:
    void Fire(const Event& event) { Notify(&event); }

private:
    bool m_modified = false;
};

/// Shows the file dialog: parent, title, filter ("text|pattern|...||"), default extension (may be
/// empty), save, the filter index to start on and to keep the user's choice in; true with the
/// chosen path. The template designer and the main program install theirs (starting in the
/// "Design Files" folder); without one every choice is cancelled.
using DesignFileDialog =
    std::function<bool(void* parent, const QString& title, const QString& filter,
                       const QString& defaultExtension, bool save, int& filterIndex, QString& path)>;
void SetDesignFileDialog(DesignFileDialog dialog);
/// Whether the running program is the template designer (its open dialog for any kind offers
/// only "All Files").
void SetDesignFileDialogInDesigner(bool designer);
/// The filter the dialog shows for a kind (-1 any) and its default extension.
QString DesignFileFilter(int kind, bool inDesigner, QString* defaultExtension = nullptr);

/// A design stored in a template file, its versions, cut marks and header texts.
class CDesignTemplate : public CDesignInstance
{
public:
    CDesignTemplate();
    ~CDesignTemplate() override;
    CDesignTemplate(const CDesignTemplate&) = delete;
    CDesignTemplate& operator=(const CDesignTemplate&) = delete;

    // Versions.
    bool HasOrientationVersions(int version) override;
    bool HasOrientationVersions() override { return HasOrientationVersions(kVersionDefault); }
    ComPtr<jvxImage::IComposite> GetVersionImage(bool fresh) override
    {
        return GetVersionImage(kVersionDefault, fresh);
    }
    ComPtr<jvxImage::IComposite> GetVersionImage(int version, bool fresh) override;
    ComPtr<jvxImage::IComposite> GetHorizontalImage(int version, bool fresh) override;
    ComPtr<jvxImage::IComposite> GetHorizontalImage(bool fresh) override
    {
        return GetHorizontalImage(kVersionDefault, fresh);
    }
    ComPtr<jvxImage::IComposite> GetVerticalImage(int version, bool fresh) override;
    ComPtr<jvxImage::IComposite> GetVerticalImage(bool fresh) override
    {
        return GetVerticalImage(kVersionDefault, fresh);
    }
    bool HasVersion(int version) const override;
    void MakeOrientationVersions(int version) override;
    void KeepHorizontalVersion(int version) override;
    void KeepVerticalVersion(int version) override;
    void MakePreviewVersion() override;
    void DiscardPreviewVersion() override;
    void MakeCustomerVersion() override;
    void DiscardCustomerVersion() override;
    const char16_t* GetVersionName(int version) const override;
    const char16_t* GetHorizontalVersionName(int version) const override;
    const char16_t* GetVerticalVersionName(int version) const override;

    CutMarks* GetCutMarks() override { return &m_cutMarks; }
    void SetCutMarks(const CutMarks& marks) override;

    bool IsResizable() const override { return true; }
    bool IsEditable() const override { return true; }
    bool IsNew() const override { return m_new; }

    // File operations.
    /// Closes an open design, then starts a new one of the kind's default size: one empty
    /// Default layout, no location, empty texts, reset cut marks, a fresh GUID, revision 0.
    void New();
    /// Opens the template at the location; throws on every failure (the object stays closed).
    void Open(const DesignLocation& location, bool editMode);
    /// Chooses a file of this kind and opens it; false when cancelled.
    bool OpenWithDialog(void* parent, bool editMode);
    void Close();
    /// Writes the design where it came from (a design never saved asks for a file); false when
    /// not open or cancelled.
    bool Save(void* parent);
    /// Asks for a file and writes the design there; false when not open or cancelled.
    bool SaveAs(void* parent);
    /// Save As to a chosen path, without a dialog (what SaveAs does once a file is chosen).
    bool SaveAsPath(const QString& path);

    void ReadContents(IStorage* storage);
    void WriteContents(IStorage* storage);
    void WriteContentsTo(IStorage* newStorage, IStorage* oldStorage);
    void WriteHeader(IStorage* storage);
    void WriteAttributes(IStorage* storage);
    void ReadAttributes(IStorage* storage);
    void ReadVersionIndex(IStorage* storage);
    ComPtr<jvxImage::IComposite> LoadVersionImage(const char16_t* name, bool plain);
    void WriteVersionImages(IStorage* storage);
    void CopyVersionImagesTo(IStorage* newStorage, IStorage* oldStorage);
    void ReadCutMarks(IStorage* storage);
    void WriteCutMarks(IStorage* storage, bool force);

    /// The kept root storage and its use count.
    void AcquireStorage();
    void ReleaseStorage();
    ComPtr<IStorage> GetStorage() const { return m_storage; }
    int StorageUseCount() const { return m_storageUses; }
    class StorageLock
    {
    public:
        explicit StorageLock(CDesignTemplate& design) : m_design(design) { m_design.AcquireStorage(); }
        ~StorageLock() { m_design.ReleaseStorage(); }
        StorageLock(const StorageLock&) = delete;
        StorageLock& operator=(const StorageLock&) = delete;

    private:
        CDesignTemplate& m_design;
    };

    /// The file path of a file location, else empty.
    QString GetPath() const;
    bool IsOpen() const { return m_open; }
    bool IsEditMode() const { return m_editMode; }
    bool IsReadOnly() const { return m_readOnly; }
    const DesignLocation& Location() const { return m_location; }
    const GUID& Guid() const { return m_guid; }
    int32_t Revision() const { return m_revision; }
    bool HasVersionEntry(int version) const { return m_versions.count(version) != 0; }

    // The header texts the Design Properties dialog edits.
    QString description;
    QString key;
    QString priceCode;
    QString sizeCode;
    QString itemTags;
    QString defaultItem;
    bool component = false;

private:
    VersionEntry& Entry(int version) { return m_versions[version]; }
    ComPtr<jvxImage::IComposite> GetLayout(const char16_t* name,
                                           ComPtr<jvxImage::IComposite> VersionEntry::*field, int version,
                                           bool fresh);
    void CopyVersion(int to);
    void LoadAllOf(int version);
    void WriteVersionsInto(jvxImage::IImageStore* store, jvxImage::IImageStore* oldStore);
    bool SaveToNewFile(const QString& path, bool fromOldFile);

    DesignLocation m_location;
    GUID m_guid{};
    int32_t m_revision = 0;
    bool m_open = false;
    bool m_new = false;
    bool m_editMode = true;
    bool m_readOnly = false;
    CutMarks m_cutMarks;
    ComPtr<IStorage> m_storage;
    int m_storageUses = 0;
    std::map<int, VersionEntry> m_versions;
};

/// A template kind: constant traits.
template <int Kind, int Abstract, int FlagA, bool FlagB, bool CutMarksAllowed, bool Holes, bool Orientation,
          bool PreviewCustomer>
class CDesignKind : public CDesignTemplate
{
public:
    int GetKind() const override { return Kind; }
    int IsAbstract() const override { return Abstract; }
    int KindFlagA() const override { return FlagA; }
    bool KindFlagB() const override { return FlagB; }
    bool AllowsCutMarks() const override { return CutMarksAllowed; }
    bool AllowsHoles() const override { return Holes; }
    bool AllowsOrientationVersions() const override { return Orientation; }
    bool AllowsPreviewVersion() const override { return PreviewCustomer; }
    bool AllowsCustomerVersion() const override { return PreviewCustomer; }
};

//                                   kind abs  A  B      cut    holes  orient preview/customer
using CDesignPackLayout = CDesignKind<0, 0, 1, false, true, true, false, true>;
using CDesignPackPlate = CDesignKind<1, 1, 0, true, false, true, true, false>;
using CDesignPackPlateSized = CDesignKind<2, 0, 0, true, false, true, true, false>;
using CDesignGroup = CDesignKind<4, 0, 0, false, true, true, true, false>;
class CDesignCompositePage : public CDesignKind<5, 0, 0, false, true, true, true, false>
{
public:
    /// Version 0 only: "Default", with the variants "Rotated" and "NonRotated".
    const char16_t* GetVersionName(int version) const override;
    const char16_t* GetHorizontalVersionName(int version) const override;
    const char16_t* GetVerticalVersionName(int version) const override;
};
using CDesignCompositeBlock = CDesignKind<6, 1, 0, true, false, true, false, false>;
using CDesignCompositeBoard = CDesignKind<7, 1, 0, true, false, true, false, false>;
using CDesignSubjectStrip = CDesignKind<8, 0, 1, false, true, true, false, false>;
using CDesignFolderHeader = CDesignKind<9, 0, 1, false, true, false, false, false>;
using CDesignSheetLayout = CDesignKind<10, 0, 0, false, true, false, false, false>;
using CDesignOrderItemStrip = CDesignKind<11, 0, 1, false, true, true, false, false>;
using CDesignOrderHeader = CDesignKind<12, 0, 1, false, true, true, false, false>;
using CDesignPackage = CDesignKind<13, 1, 0, false, false, true, false, false>;

/// A new closed template of the kind (0-2, 4-13); null for any other number.
std::unique_ptr<CDesignTemplate> CreateDesignTemplate(int kind);
/// CreateDesignTemplate, then New.
std::unique_ptr<CDesignTemplate> NewDesignTemplate(int kind, void* parent);

/// Opens the template at the location as an object of its header's kind, or null (a file that
/// is not a template, or one refused when not strict). Refused files throw CMyException
/// (E_FILE_INVALID) when strict.
std::unique_ptr<CDesignTemplate> OpenDesignTemplate(const DesignLocation& location, bool editMode,
                                                    bool strict);
/// The file dialog for a kind (-1 any); true with the chosen file location.
bool ChooseDesignFile(void* parent, const QString& title, int kind, bool save, DesignLocation& location);
std::unique_ptr<CDesignTemplate> ChooseAndOpenDesignTemplate(void* parent, bool editMode);
std::unique_ptr<CDesignTemplate> ChooseAndOpenDesignOfKind(int kind, void* parent, bool editMode);

/// The editor's shared holder of the design it edits.
struct CDesignProxy
{
    explicit CDesignProxy(std::unique_ptr<CDesign> edited);
    std::unique_ptr<CDesign> design;
    int version = kVersionDefault;
    /// 0 the main layout, 1 the horizontal variant, 2 the vertical one.
    int shown = 0;
};

// The per-kind default sizes.
LayoutSize GetDesignSize(int kind);
void SetDesignSize(int kind, const LayoutSize& size);
/// Start-up: kind 2's entry from the profile value "Design"\"Size2" (" %d %lf %lf"), else six by
/// four inches.
void LoadDesignSizes(const RegistryStore& profile);
/// Exit: every entry as "Size%d" = "%d %g %g".
void SaveDesignSizes(RegistryStore& profile);
/// The table, for the tests and the tool bar.
std::map<int, LayoutSize>& DesignSizeTable();
