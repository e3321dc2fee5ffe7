/* expat_alone [--no-parse] WORKBOOK PART...: inflates each PART of the zip archive WORKBOOK with zlib
 * (through minizip's unzip) straight into expat's buffer and parses it with no handlers, the parser made
 * as the workbook reader makes it (no namespace processing), 256 KiB at a time; with --no-parse it only
 * inflates. Exits 1 at the first part that is missing, damaged or not well formed.
 *
 * What it costs is what any reader of workbooks built on zlib and expat pays before it looks at a single
 * cell: no such reader can be faster. */
#include <expat.h>
#include <minizip/unzip.h>
#include <stdio.h>
#include <string.h>

enum { kPiece = 256 * 1024 };

static int readPart(unzFile archive, const char* name, int parse) {
  static char scratch[kPiece];
  if (unzLocateFile(archive, name, 1) != UNZ_OK || unzOpenCurrentFile(archive) != UNZ_OK) {
    fprintf(stderr, "%s: no such part\n", name);
    return 0;
  }
  XML_Parser parser = parse ? XML_ParserCreate("UTF-8") : NULL;
  int ok = !parse || parser != NULL;
  while (ok) {
    char* piece = parse ? XML_GetBuffer(parser, kPiece) : scratch;
    int size = piece ? unzReadCurrentFile(archive, piece, kPiece) : -1;
    ok = size >= 0 && (!parse || XML_ParseBuffer(parser, size, size == 0) == XML_STATUS_OK);
    if (size == 0) break;
  }
  if (unzCloseCurrentFile(archive) != UNZ_OK) ok = 0;  // a bad CRC shows here
  if (!ok) fprintf(stderr, "%s: damaged or not well formed\n", name);
  if (parser) XML_ParserFree(parser);
  return ok;
}

int main(int argc, char** argv) {
  int parse = !(argc > 1 && strcmp(argv[1], "--no-parse") == 0);
  int first = parse ? 1 : 2;
  if (argc < first + 2) {
    fputs("usage: expat_alone [--no-parse] WORKBOOK PART...\n", stderr);
    return 2;
  }
  unzFile archive = unzOpen64(argv[first]);
  if (!archive) {
    fprintf(stderr, "%s: not a zip archive\n", argv[first]);
    return 1;
  }
  int ok = 1;
  for (int i = first + 1; i < argc && ok; ++i) ok = readPart(archive, argv[i], parse);
  unzClose(archive);
  return ok ? 0 : 1;
}
