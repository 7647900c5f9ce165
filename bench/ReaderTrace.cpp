// Parses, attaches, formats and draws one page against the frame with fixed
// metrics, with a chosen trace mask, and writes the engine's diagnostic
// lines as they come followed by the frame's drawing log. Two builds of the
// reader give the same output for the same page when they behave alike:
//
//   reader_trace <page file> [trace mask, e.g. 0xffffffff]

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/DataIO.h"
#include "tests/Support/FakeFrame.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: reader_trace <page file> [trace mask]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "reader_trace: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (argc > 2)
        enableTrace.store(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));

    MemoryResource resource;
    BMallocIO* io = new BMallocIO();
    io->Write(bytes.data(), bytes.size());
    io->Seek(0, SEEK_SET);
    resource.SetData(io);
    resource.size = static_cast<int32_t>(bytes.size());
    FakeFrame frame(nullptr, 800, 600);
    auto formatter = std::make_unique<DocFormater>();
    formatter->parse_html(&resource);
    formatter->AttachToFrame(&frame);
    formatter->format();
    formatter->Draw(false);
    formatter.reset();
    std::fflush(stderr);
    std::printf("---- frame log\n");
    for (const std::string& line : frame.log)
        std::printf("%s\n", line.c_str());
    std::printf("frame %d x %d\n", frame.frameWidth, frame.frameHeight);
    return 0;
}
