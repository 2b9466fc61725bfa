// SANE as installed, with scans that fail part-way while PW_SCANNER_FAILS is set: the first
// block of a scan arrives, then the read fails with an I/O error. The device is read to its end
// before the error is given, so that the backend's reading thread has finished: SANE's test
// backend cancels a thread still reading asynchronously, which on a loaded machine now and then
// leaves it dead holding a lock of the C library, and the program hangs.
#include <sane/sane.h>

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace
{
struct Sane
{
    Sane() : module(::dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL)) {}
    template <class F> F get(const char* name) const
    {
        return module ? reinterpret_cast<F>(::dlsym(module, name)) : nullptr;
    }
    void* module;
};

const Sane& Real()
{
    static const Sane sane;
    return sane;
}

#define PW_REAL(name) Real().get<decltype(&::name)>(#name)

int g_readsSinceStart = 0;
} // namespace

extern "C"
{
    SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback authorize)
    {
        const auto init = PW_REAL(sane_init);
        return init ? init(version, authorize) : SANE_STATUS_INVAL;
    }

    void sane_exit()
    {
        PW_REAL(sane_exit)();
    }

    SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool localOnly)
    {
        return PW_REAL(sane_get_devices)(list, localOnly);
    }

    SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle)
    {
        return PW_REAL(sane_open)(name, handle);
    }

    void sane_close(SANE_Handle handle)
    {
        PW_REAL(sane_close)(handle);
    }

    const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle handle, SANE_Int option)
    {
        return PW_REAL(sane_get_option_descriptor)(handle, option);
    }

    SANE_Status sane_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                    SANE_Int* info)
    {
        return PW_REAL(sane_control_option)(handle, option, action, value, info);
    }

    SANE_Status sane_get_parameters(SANE_Handle handle, SANE_Parameters* frame)
    {
        return PW_REAL(sane_get_parameters)(handle, frame);
    }

    SANE_Status sane_start(SANE_Handle handle)
    {
        g_readsSinceStart = 0;
        return PW_REAL(sane_start)(handle);
    }

    SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int size, SANE_Int* got)
    {
        const auto read = PW_REAL(sane_read);
        if (!std::getenv("PW_SCANNER_FAILS") || g_readsSinceStart++ == 0)
            return read(handle, data, size, got);
        std::vector<SANE_Byte> rest(size_t(size > 0 ? size : 1));
        SANE_Int dropped = 0;
        while (read(handle, rest.data(), SANE_Int(rest.size()), &dropped) == SANE_STATUS_GOOD)
        {
        }
        *got = 0;
        return SANE_STATUS_IO_ERROR;
    }

    void sane_cancel(SANE_Handle handle)
    {
        PW_REAL(sane_cancel)(handle);
    }

    SANE_String_Const sane_strstatus(SANE_Status status)
    {
        return PW_REAL(sane_strstatus)(status);
    }
}
