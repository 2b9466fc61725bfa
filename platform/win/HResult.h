// HRESULT values with their documented numbers, and the macros that build and test them.
#pragma once

#include "platform/win/Types.h"

// Defines the result codes and the tests on them, so that COM, storage, automation and Win32
// errors can travel as one signed 32-bit value. The top bit marks failure and makes the value
// negative, the facility sits from bit 16 up, and the low 16 bits hold the code. The named HRESULT
// constants are written as unsigned hexadecimal and converted here, while plain Win32 numbers
// become HRESULTs through HRESULT_FROM_WIN32. Everything is a constant, a macro or a constexpr
// function, so there is no state and no order of calls.
constexpr HRESULT MakeHResult(uint32_t value)
{
    return static_cast<HRESULT>(value);
}

// Tests the sign only, so S_FALSE (1) succeeds too. A bare Win32 number such as 5 would also pass;
// convert it with HRESULT_FROM_WIN32 first.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// For E_INVALIDARG, 0x80070057, this gives 0x57, which is 87 or ERROR_INVALID_PARAMETER. The
// facility is lost, so codes from different facilities can look equal.
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
// The mask drops the severity bit and the sign bits that shifting a negative value brings in:
// 0x80070057 gives 7, FACILITY_WIN32.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1FFF)
// 1 for a failure, 0 for a success; the mask is needed because shifting a negative value right
// fills it with ones.
#define HRESULT_SEVERITY(hr) (((hr) >> 31) & 0x1)
// The parts are not masked: a code above 0xFFFF would spill into the facility. Severity 1,
// facility 4 and code 0x200 give 0x80040200.
#define MAKE_HRESULT(sev, fac, code)                                                                         \
    static_cast<HRESULT>((uint32_t(sev) << 31) | (uint32_t(fac) << 16) | uint32_t(code))

constexpr uint32_t FACILITY_NULL = 0;
constexpr uint32_t FACILITY_DISPATCH = 2;
constexpr uint32_t FACILITY_STORAGE = 3;
// Codes in this facility take their meaning from the interface that returns them, so the same
// number may mean different things elsewhere.
constexpr uint32_t FACILITY_ITF = 4;
constexpr uint32_t FACILITY_WIN32 = 7;

/// A Win32 error number as an HRESULT (0 stays S_OK).
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error)
{
    // Zero and values with the top bit set come back unchanged, so converting twice does no harm:
    // 5 becomes 0x80070005 (E_ACCESSDENIED) and stays so.
    return static_cast<HRESULT>(error) <= 0
               ? static_cast<HRESULT>(error)
               : static_cast<HRESULT>((error & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// Success codes
constexpr HRESULT S_OK = 0;
// A success code for SUCCEEDED; code that must tell it from S_OK has to compare the value itself.
constexpr HRESULT S_FALSE = 1;

// General failures
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
// Win32 error 14 (ERROR_OUTOFMEMORY) in HRESULT form. ERROR_NOT_ENOUGH_MEMORY is 8 and converts to
// 0x80070008, which does not compare equal to this.
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
// The same value as HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE).
constexpr HRESULT E_HANDLE = MakeHResult(0x80070006);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
constexpr HRESULT E_PENDING = MakeHResult(0x8000000A);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
constexpr HRESULT CO_E_PATHTOOLONG = MakeHResult(0x80010135);
// 0x7A is 122, so this equals HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = MakeHResult(0x8007007A);

// Structured storage
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
// The low word matches ERROR_FILE_NOT_FOUND, but the facility is storage: the converted Win32
// error is 0x80070002, so comparing with one does not catch the other.
constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeHResult(0x80030003);
constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHResult(0x80030004);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = MakeHResult(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = MakeHResult(0x80030012);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeHResult(0x80030013);
constexpr HRESULT STG_E_SEEKERROR = MakeHResult(0x80030019);
constexpr HRESULT STG_E_WRITEFAULT = MakeHResult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = MakeHResult(0x80030020);
constexpr HRESULT STG_E_LOCKVIOLATION = MakeHResult(0x80030021);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057);
// Code 0x70 is 112, as in ERROR_DISK_FULL, whose own HRESULT is 0x80070070.
constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070);
constexpr HRESULT STG_E_PROPSETMISMATCHED = MakeHResult(0x800300F0);
constexpr HRESULT STG_E_ABNORMALAPIEXIT = MakeHResult(0x800300FA);
constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FC);
constexpr HRESULT STG_E_UNKNOWN = MakeHResult(0x800300FD);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHResult(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = MakeHResult(0x800300FF);
constexpr HRESULT STG_E_INUSE = MakeHResult(0x80030100);
constexpr HRESULT STG_E_NOTCURRENT = MakeHResult(0x80030101);
constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102);
constexpr HRESULT STG_E_CANTSAVE = MakeHResult(0x80030103);
constexpr HRESULT STG_E_OLDFORMAT = MakeHResult(0x80030104);
constexpr HRESULT STG_E_OLDDLL = MakeHResult(0x80030105);
constexpr HRESULT STG_E_SHAREREQUIRED = MakeHResult(0x80030106);
constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = MakeHResult(0x80030107);
constexpr HRESULT STG_E_EXTANTMARSHALLINGS = MakeHResult(0x80030108);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHResult(0x80030109);
constexpr HRESULT STG_E_BADBASEADDRESS = MakeHResult(0x80030110);
constexpr HRESULT STG_E_INCOMPLETE = MakeHResult(0x80030201);
constexpr HRESULT STG_E_TERMINATED = MakeHResult(0x80030202);
// The top bit is clear, so unlike its STG_E_ neighbours this one passes SUCCEEDED.
constexpr HRESULT STG_S_CONVERTED = MakeHResult(0x00030200);

// Automation
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHResult(0x8002000C);
constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000F);
constexpr HRESULT DISP_E_BADCALLEE = MakeHResult(0x80020010);
constexpr HRESULT DISP_E_NOTACOLLECTION = MakeHResult(0x80020011);
constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012);

// Win32 error numbers that the program turns into HRESULTs
constexpr uint32_t ERROR_SUCCESS = 0;
// Unconverted, this has the same value as S_FALSE and would pass for a success.
constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_DATA = 13;
constexpr uint32_t ERROR_OUTOFMEMORY = 14;
// MoveFileExW sets this when a move would need a copy that is not allowed or not possible.
constexpr uint32_t ERROR_NOT_SAME_DEVICE = 17;
constexpr uint32_t ERROR_NO_MORE_FILES = 18;
constexpr uint32_t ERROR_WRITE_PROTECT = 19;
constexpr uint32_t ERROR_NOT_READY = 21;
constexpr uint32_t ERROR_WRITE_FAULT = 29;
constexpr uint32_t ERROR_READ_FAULT = 30;
constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr uint32_t ERROR_LOCK_VIOLATION = 33;
constexpr uint32_t ERROR_HANDLE_EOF = 38;
// A second number for a full disk beside ERROR_DISK_FULL (112); a test for that condition has to
// name both.
constexpr uint32_t ERROR_HANDLE_DISK_FULL = 39;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_FILE_EXISTS = 80;
constexpr uint32_t ERROR_CANNOT_MAKE = 82;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_BROKEN_PIPE = 109;
constexpr uint32_t ERROR_BUFFER_OVERFLOW = 111;
constexpr uint32_t ERROR_DISK_FULL = 112;
constexpr uint32_t ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_INVALID_NAME = 123;
constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
constexpr uint32_t ERROR_BAD_PATHNAME = 161;
// Separate from ERROR_FILE_EXISTS (80): a refused move reports this one, while running out of
// temporary names reports 80.
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr uint32_t ERROR_MORE_DATA = 234;
constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
constexpr uint32_t ERROR_MR_MID_NOT_FOUND = 317;
// Temporary-file creation reports this, not ERROR_PATH_NOT_FOUND, when the given folder does not
// exist.
constexpr uint32_t ERROR_DIRECTORY = 267;
constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
constexpr uint32_t ERROR_INVALID_FLAGS = 1004;
constexpr uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
// 1223 is 0x4C7, so as an HRESULT it reads 0x800704C7, distinct from E_ABORT.
constexpr uint32_t ERROR_CANCELLED = 1223;
constexpr uint32_t ERROR_TIMEOUT = 1460;
constexpr uint32_t ERROR_INVALID_USER_BUFFER = 1784;
constexpr uint32_t ERROR_INVALID_DATATYPE = 1804;
constexpr uint32_t ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr uint32_t ERROR_PROFILE_NOT_FOUND = 2016;
