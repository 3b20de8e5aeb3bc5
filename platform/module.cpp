/*
 * Keeps one instance handle in a static object that GetModule builds on its first call.
 */
#include "platform/module.h"

namespace platform {

HRESULT Module::Init(HINSTANCE instance) {
    if (!instance) return E_INVALIDARG;
    m_instance = instance;
    return S_OK;
}

void Module::Term() {
    m_instance = nullptr;
}

Module& GetModule() {
    static Module module;
    return module;
}

} // namespace platform
