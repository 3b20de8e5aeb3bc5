#pragma once
// The windowing layer's module object: the instance handle every window class and resource load
// uses, set up once by the entry point.
#include <windows.h>

namespace platform {

class Module {
public:
    HRESULT Init(HINSTANCE instance);
    void Term();
    HINSTANCE Instance() const { return m_instance; }
    HINSTANCE ResourceInstance() const { return m_instance; }

private:
    HINSTANCE m_instance = nullptr;
};

Module& GetModule();

} // namespace platform
