// A row of flood counts as a damaged or foreign JUNKSIFT.DB may hold it.
//
// Input: bytes 0 and 1 give the sizes of the origins and texts blobs (the
// rest of the input is the counted blob, each cut to what is there).
//
// Checked: decoding never reads past a blob; a row that decodes holds
// only text entries that name one of its origin entries and whole
// identities, and written again it decodes to the same batch.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "run/flood_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t origins_size = data[0] < input.size() ? data[0] : input.size();
  const size_t texts_size =
      data[1] < input.size() - origins_size ? data[1] : input.size() - origins_size;
  const std::string_view origins = input.substr(0, origins_size);
  const std::string_view texts = input.substr(origins_size, texts_size);
  const std::string_view counted = input.substr(origins_size + texts_size);

  js::FloodBatch batch;
  if (!js::DecodeFloodBatch(origins, texts, counted, &batch)) return 0;
  for (const js::FloodBatch::Text& t : batch.texts) {
    FUZZ_CHECK(t.origin < batch.origins.size(), "a text names an origin entry");
  }
  FUZZ_CHECK(batch.counted.size() * 8 == counted.size(), "identities are whole");
  const js::EncodedFloodBatch again = js::EncodeFloodBatch(batch);
  js::FloodBatch reread;
  FUZZ_CHECK(js::DecodeFloodBatch(again.origins, again.texts, again.counted, &reread),
             "a batch written again decodes");
  FUZZ_CHECK(reread == batch, "a batch written again decodes the same");
  return 0;
}
