// ArchiveMemory: an archive over a growable memory block it owns, or over a caller's block.
#pragma once

#include "shared/foundation/Archive.h"

/// The owner may read Data() and Size() directly to hand the bytes on. Positions are checked:
/// a seek before the start or past 2 GiB throws Archive::Exception (E_INVALIDARG). The whole
/// block is the encodings' window: the data after the position for reading, the room up to the
/// capacity for writing.
class ArchiveMemory : public Archive
{
public:
    /// An empty owning archive whose capacity grows in multiples of `growthStep` (positive;
    /// anything else throws std::invalid_argument), at least doubling each time it grows.
    explicit ArchiveMemory(int growthStep = 4000);
    /// An archive over the caller's `n` bytes: never freed, never grown; writes past them
    /// throw Archive::Exception, SetSize throws.
    ArchiveMemory(void* block, int n);
    /// A borrowed source is shared; an owning one is duplicated. std::bad_alloc on failure.
    ArchiveMemory(const ArchiveMemory& other);
    ArchiveMemory& operator=(const ArchiveMemory& other);
    ~ArchiveMemory() override;

    /// Without a block throws Archive::Exception (ERROR_INVALID_USER_BUFFER).
    int Read(void* buffer, int count) override;
    /// Grows an owning block (at least doubling it, in whole growth steps); a borrowed block that is too
    /// small throws Archive::Exception (STRSAFE_E_INSUFFICIENT_BUFFER). Bytes skipped by a seek past the end
    /// are zeroed.
    int Write(const void* buffer, int count) override;
    /// Any origin other than 0, 1, 2 throws std::invalid_argument("Archive Origin").
    int Seek(int offset, int origin) override;
    /// A borrowed block throws Archive::Exception (E_UNEXPECTED); a negative size throws
    /// Archive::Exception (E_INVALIDARG).
    int SetSize(int size) override;

    const BYTE* Data() const { return m_block; }
    BYTE* Data() { return m_block; }
    int Size() const;
    int Capacity() const { return m_capacity; }
    int Position() const;
    bool IsBorrowed() const { return m_borrowed; }

private:
    void Reallocate(int capacity);
    /// Takes the position and size that the encodings reached in the window; closes it.
    void Settle() noexcept;
    /// Opens the read or the write window at the position (none past the end of the data).
    void OpenWindow(bool writing) noexcept;

    bool m_borrowed = false; // the block belongs to the caller
    BYTE* m_block = nullptr; // may be none
    int m_capacity = 0;      // bytes allocated
    int m_size = 0;          // bytes of valid data (with a write window: up to where it started)
    int m_position = 0;      // where the next read or write happens (without a window)
    int m_growthStep = 4000; // capacity is a multiple of it; -1 for a borrowed block
};
