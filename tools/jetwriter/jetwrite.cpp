// jetwrite <description.txt> <out.mdb>
// Turns a plain-text table description into a Jet 4.0 database. Exit code 0 on success, 1 when the
// description or the output file is refused (the message names the line), 2 for a wrong command line.

#include "tools/jetwriter/JetWriter.h"

#include <cstdio>
#include <exception>

namespace {

class WriterSink : public jet::DescriptionSink {
public:
    explicit WriterSink(jet::Jet4Writer& writer) : m_writer(writer) {}
    void table(const jet::TableSpec& spec) override { m_writer.addTable(spec); }
    void row(jet::Row&& row) override { m_writer.addRow(row); }

private:
    jet::Jet4Writer& m_writer;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: jetwrite <description.txt> <out.mdb>\n");
        return 2;
    }
    try {
        jet::Jet4Writer writer;
        WriterSink sink(writer);
        jet::DescriptionParser::parseFile(argv[1], sink);
        writer.save(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "jetwrite: %s\n", error.what());
        return 1;
    }
    return 0;
}
