// Requests produced by real clients (curl, headless Chromium), captured by a loopback
// listener inside the test and fed through the upload parser: each yields exactly the
// files the client sent, byte for byte, with their names.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "HttpTestSupport.h"
#include "hixtest/RealClients.h"

namespace {

using hixtest::CaptureFrom;
using hixtest::ChromiumBinary;
using hixtest::Listener;
using hixtest::OnPath;



class RealClients : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::TempDir() + "hix_real_clients_" + std::to_string(getpid());
        (void)!std::system(("mkdir -p " + dir_).c_str());
    }
    void TearDown() override { (void)!std::system(("rm -rf " + dir_).c_str()); }
    std::string WriteFile(const std::string& name, const std::string& data) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
    std::string dir_;
};

using Files = std::vector<std::pair<std::string, std::string>>;

Files NamesAndBytes(const ParseResult& r) {
    Files out;
    for (const TestFile& f : r.files) out.emplace_back(f.fileName, f.fileData);
    return out;
}

const std::string kShuJu = "\xE6\x95\xB0\xE6\x8D\xAE";  // names are UTF-8, as sent

TEST_F(RealClients, Curl) {
    if (!OnPath("curl")) GTEST_SKIP() << "curl is not installed";
    const std::string one = TrickyBytes(5000, 11), two = TrickyBytes(3000, 12), big = TrickyBytes(300000, 13);
    const std::string pathOne = WriteFile("one.bin", one), pathTwo = WriteFile("two.bin", two);
    const std::string pathBig = WriteFile("big.bin", big);
    const std::string curl = "curl -sS -o /dev/null --max-time 30 -H 'Expect:' ";
    struct Case {
        const char* name;
        std::string args;  // {URL} is replaced
        bool multipart;
        Files files;
    } cases[] = {
        {"-F one file", "-F 'doc=@" + pathOne + ";filename=a b.bin' '{URL}/up'", true, {{"a b.bin", one}}},
        {"-F two files", "-F note=hello -F 'a=@" + pathOne + "' -F 'b=@" + pathTwo + ";filename=\xE6\x95\xB0\xE6\x8D\xAE.bin' '{URL}/up'",
         true, {{"one.bin", one}, {kShuJu + ".bin", two}}},
        {"--data-binary", "-H 'Content-Type: application/octet-stream' --data-binary '@" + pathOne + "' '{URL}/up?filename=raw.bin'",
         false, {{"raw.bin", one}}},
        {"-T PUT", "-H 'Content-Type: application/octet-stream' -T '" + pathTwo + "' '{URL}/put/dir/t.bin'", false,
         {{"t.bin", two}}},
        {"chunked octet-stream", "-H 'Content-Type: application/octet-stream' -H 'Transfer-Encoding: chunked' --data-binary '@" +
                                     pathBig + "' '{URL}/c?filename=chunked.bin'",
         false, {{"chunked.bin", big}}},
    };
    for (const Case& c : cases) {
        Listener listener("");
        std::string args = c.args;
        args.replace(args.find("{URL}"), 5, listener.Url(""));
        const std::string request = CaptureFrom(curl + args, listener, std::chrono::seconds(40));
        ASSERT_FALSE(request.empty()) << c.name << ": curl sent nothing";
        const ParseResult r = ParseRequest(request);
        EXPECT_EQ(r.multipart, c.multipart) << c.name;
        EXPECT_EQ(r.octetStream, !c.multipart) << c.name;
        EXPECT_EQ(NamesAndBytes(r), c.files) << c.name;
        if (std::string(c.name) == "chunked octet-stream") {
            EXPECT_NE(request.find("Transfer-Encoding: chunked"), std::string::npos);
        }
    }
}

TEST_F(RealClients, ChromiumFormUpload) {
    const std::string chromium = ChromiumBinary();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium found (set HIX_CHROMIUM to its path)";
    // The page fills the form's file input and submits the form, as a user choosing a file would.
    const std::string page = R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<form id="f" method="post" action="/upload" enctype="multipart/form-data">
<input type="text" name="note" value="hello"><input type="file" name="doc" id="d"></form>
<script>
const n = 20000, bytes = new Uint8Array(n);
for (let i = 0; i < n; i++) bytes[i] = (i * 37 + 11) & 255;
for (let i = 100; i + 4 < n; i += 997) { bytes[i] = 13; bytes[i + 1] = 10; bytes[i + 2] = 45; bytes[i + 3] = 45; }
const dt = new DataTransfer();
dt.items.add(new File([bytes], "数据 report.bin", {type: "application/octet-stream"}));
document.getElementById("d").files = dt.files;
document.getElementById("f").submit();
</script></body></html>)";
    std::string expected(20000, '\0');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>((i * 37 + 11) & 255);
    for (size_t i = 100; i + 4 < expected.size(); i += 997) expected.replace(i, 4, "\r\n--");

    Listener listener(page);
    const std::string pidFile = dir_ + "/chromium.pid";
    std::string command = "sh -c 'echo $$ > " + pidFile + "; export TMPDIR=" + dir_ + "; exec timeout 90 " + chromium + (geteuid() == 0 ? " --no-sandbox" : "") +
                          " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" + dir_ + "/profile" +
                          " --virtual-time-budget=20000 --dump-dom " + listener.Url("/") + "' >/dev/null 2>&1";
    const std::string request = CaptureFrom(command, listener, std::chrono::seconds(90), pidFile);
    ASSERT_FALSE(request.empty()) << "Chromium sent no form upload";
    const ParseResult r = ParseRequest(request);
    EXPECT_TRUE(r.multipart);
    EXPECT_EQ(NamesAndBytes(r), (Files{{kShuJu + " report.bin", expected}}));
}

}  // namespace
