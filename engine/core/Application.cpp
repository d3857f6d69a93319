/*
 * Publishes the latest constructed application process-wide; a destructor clears the pointer only
 * if it refers to that object.
 */
#include "engine/core/Application.h"

namespace engine {
namespace {
Application* gApplication = nullptr;
}

Application::Application() {
    gApplication = this;
}

Application::~Application() {
    if (gApplication == this) {
        gApplication = nullptr;
    }
}

Application* Application::getInstance() {
    return gApplication;
}

}  // namespace engine
