// The customer's configuration file: YAML with 1.1 scalars, laid over the
// defaults, then the matching settings built from it. What is read and
// written back reads the same again.
#include <cstdio>

#include "fuzz/fuzz_input.h"
#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/pycompat/yaml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray raw = fuzz::bytes(data, size);
  try {
    const auto value = zel::yaml::parse(raw, QStringLiteral("config.yaml"));
    const QByteArray written = zel::yaml::dump(value);
    const auto again = zel::yaml::parse(written, QStringLiteral("written"));
    if (again != value) {
      fprintf(stderr, "read %s\nwritten %s\nread back %s\n", value.dump().c_str(), written.constData(),
              again.dump().c_str());
      __builtin_trap();
    }
  } catch (const zel::ValueError&) {
  }
  fuzz::fresh_scratch_dir();
  try {
    const auto cfg = zel::config::load(fuzz::write_scratch(QStringLiteral("config.yaml"), raw));
    zel::config::recon_config(cfg);
    zel::config::ledger_groups(cfg);
  } catch (const zel::Error&) {
  }
  return 0;
}
