// libdurnel.so itself: it exports only IStreamClient, and a client made
// through its exported Create plays pushed bytes and is released by Destroy.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "PacketRecorder.h"
#include "TestClips.h"
#include "TestSupport.h"

namespace {

TEST(SharedLibrary, ExportsOnlyTheStreamClientAndRecorderInterfaces) {
    std::string command = std::string("nm -DC --defined-only '") + DURNEL_SHARED_LIBRARY + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024];
    std::string functions;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string entry(line);
        // Columns: address, type, name. Weak and unique symbols come from
        // standard-library templates; every strong symbol must be ours.
        if (entry.size() < 20) continue;
        char type = entry[17];
        if (type == 'W' || type == 'V' || type == 'u' || type == 'w' || type == 'v') continue;
        std::string name = entry.substr(19);
        if (name.rfind("_init", 0) == 0 || name.rfind("_fini", 0) == 0) continue;
        EXPECT_TRUE(name.find("IStreamClient") != std::string::npos || name.find("IStreamRecord") != std::string::npos)
            << name;
        functions += name;
    }
    ::pclose(pipe);
    EXPECT_NE(functions.find("IStreamClient::Create(enDataModule, enFrameRateCtrl)"), std::string::npos);
    EXPECT_NE(functions.find("IStreamClient::Destroy(IStreamClient**)"), std::string::npos);
    EXPECT_NE(functions.find("IStreamRecord::Create()"), std::string::npos);
    EXPECT_NE(functions.find("IStreamRecord::Destroy(IStreamRecord**)"), std::string::npos);
}

TEST(SharedLibrary, CreatePlaysPushedBytesAndDestroyReleases) {
    void* library = ::dlopen(DURNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    using CreateFn = IStreamClient* (*)(enDataModule, enFrameRateCtrl);
    using DestroyFn = void (*)(IStreamClient**);
    // dlsym knows only mangled names, and the cast is unchecked, so the alias must match the real
    // signature exactly.
    auto create =
        reinterpret_cast<CreateFn>(::dlsym(library, "_ZN13IStreamClient6CreateE12enDataModule15enFrameRateCtrl"));
    auto destroy = reinterpret_cast<DestroyFn>(::dlsym(library, "_ZN13IStreamClient7DestroyEPPS_"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);

    std::vector<unsigned char> bytes =
        testsupport::ReadFileBytes(MakeClip({"passive-h264-25.ts", 1, 25, 2, "-f mpegts"}));
    PacketRecorder recorder;
    IStreamClient* client = create(PassiveReceived, FrameRateCtrlOff);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->Start("", false, &recorder), 0);
    EXPECT_EQ(client->PushData(bytes.data(), static_cast<int>(bytes.size())), 0);
    // The clip has 50 frames (25 fps for 2 s). Asking for 40 leaves room for the last ones, which
    // the demuxer holds back until more bytes come.
    EXPECT_TRUE(recorder.WaitForPackets(40, 20000));
    // The client's code lives in the library, so it must be destroyed before dlclose unmaps it.
    destroy(&client);
    EXPECT_EQ(client, nullptr);
    EXPECT_TRUE(recorder.Events().empty());
    ::dlclose(library);
}

}  // namespace
