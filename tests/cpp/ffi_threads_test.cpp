// The C face from many threads at once: 8 threads call the four text
// functions on different inputs, each 10,000 times (200 with QUORVIL_QUICK=1,
// set for valgrind, which runs threads one at a time), and every result must
// equal the one the same call gave on a single thread.
// Some results are released by another thread than the one that made them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quorvil.h"

namespace {

constexpr int kThreads = 8;

int iterations() {
  const char* quick = std::getenv("QUORVIL_QUICK");
  if (quick != nullptr && std::strcmp(quick, "1") == 0) return 200;
  return 10000;
}

using Entry = char* (*)(const char*);

struct Case {
  Entry entry;
  std::string argument;
  std::optional<std::string> expected;  // the single-threaded result
};

std::optional<std::string> take(char* result) {
  if (result == nullptr) return std::nullopt;
  std::string text(result);
  quorvil_free_string(result);
  return text;
}

const char* const kTexts[] = {
    "",
    "[SCHEMA:User]\nid:int|name:str|team:@Team.id\n[DATA]\n1|Ada|7\n2|_|7\n"
    "[SCHEMA:Team]\nid:int|name:str\n[DATA]\n7|Blue\n",
    "[FUNCTIONS]\n[get_weather]\nDESC[Current weather]\nIN[city:str*|units:str]\nOUT[temp:float]\n\n",
    "[CALL]\n[get_weather]\ncity:Paris\nunits: metric\n",
    "[RESULT]\n[temp:float|city:str]\n21.5|Paris\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
    "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nCity not found\n",
    "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann\n2|Bo\n"
    "[SCHEMA:Order]\nID:int|@Customer.ID:int|item:str\n[DATA]\n10|1|pen\n11|2|ink\n12|1|cap\n",
    "[SCHEMA:N]\nid:int|next:@N.id\n[DATA]\n1|2\n2|1\n[SCHEMA:Top]\nid:int|n:@N.id\n[DATA]\n1|1\n",
    "[SCHEMA:T]\na:date\n",             // unknown type: null
    "[SCHEMA:T]\na:int\n[DATA]\n\xff\n",  // not UTF-8: null
    "[SCHEMA:T]\na:int|b:int\n[DATA]\n1\n",  // field count: null
    "free text \xc3\xa9\n[DATA]\n\xe2\x80\x83x\xe2\x80\x83|\ty\n",
};

const char* const kMessages[] = {
    R"({"Schema":{"id":0,"label":"User","fields":[{"name":"id","field_type":"Int"},)"
    R"({"name":"team","field_type":{"Reference":["Team","id"]}}]}})",
    R"({"Data":{"schema_label":null,"records":[["1","x"],["2",""]]}})",
    R"({"Call":{"function_name":"get","arguments":[["city","Paris"]]}})",
    R"({"Result":{"output_schema":[{"name":"t","param_type":"Float","required":false}],)"
    R"("records":[["21.5"]],"status":"Success","error_message":null}})",
    R"({"Functions":{"functions":[{"name":"f","description":"d","inputs":[],"outputs":[]}]}})",
    R"({"Schema":[7,"A",[]]})",
    R"([{"Data":{"records":[]}}])",                                        // a list: null
    R"({"Call":{"function_name":"a\u0000b","arguments":[]}})",             // NUL: null
    R"({"Data":{"schema_label":"X"}})",                                    // missing field: null
    R"({"Call":{"function_name":"f","arguments":[],"function_name":"g"}})",  // repeated: null
};

const char* const kDocuments[] = {
    R"({"call":{"function":"get_weather","arguments":{"city":"Paris","n":7,"o":{"b":[1,2]}}}})",
    R"({"count":2,"page":"a","users":[{"name":"Ann","ID":7},{"name":"Bob"}]})",
    R"({"total":5,"meta":{"page":2,"items":[{"n":1},7,{"n":2,"sub":[{"q":true}]}]}})",
    R"({"apiVersion":"v1","kind":"Pod","metadata":{"name":"x"},"spec":{"containers":[{"name":"c"}]}})",
    R"({"a":1,"a":2,"g":[{"x":-0,"y":1E-999,"z":18446744073709551616}]})",
    R"([1,2,3])",
    R"({"g":[{"a":"\u0000"}]})",  // NUL: null
    R"([1,2)",                    // unclosed: null
    R"({"s":"\ud800"})",          // lone surrogate: null
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const char* text : kTexts) {
    all.push_back({quorvil_parse, text, std::nullopt});
    all.push_back({quorvil_to_json, text, std::nullopt});
  }
  for (const char* message : kMessages) all.push_back({quorvil_serialize, message, std::nullopt});
  for (const char* document : kDocuments) all.push_back({quorvil_from_json, document, std::nullopt});
  // The results of some cases are the arguments of others.
  const std::size_t direct = all.size();
  for (std::size_t i = 0; i < direct; ++i) {
    all[i].expected = take(all[i].entry(all[i].argument.c_str()));
    if (!all[i].expected) continue;
    if (all[i].entry == quorvil_to_json) all.push_back({quorvil_from_json, *all[i].expected, std::nullopt});
    if (all[i].entry == quorvil_from_json) all.push_back({quorvil_parse, *all[i].expected, std::nullopt});
  }
  for (std::size_t i = direct; i < all.size(); ++i) all[i].expected = take(all[i].entry(all[i].argument.c_str()));
  return all;
}

TEST(FfiThreads, ConcurrentCallsGiveTheSingleThreadedResults) {
  const std::vector<Case> all = cases();
  int nulls = 0;
  for (const auto& c : all) nulls += c.expected ? 0 : 1;
  ASSERT_GT(nulls, 0);  // failures are exercised too
  ASSERT_LT(nulls, static_cast<int>(all.size()));

  const int rounds = iterations();
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::vector<char*>> kept(kThreads);  // released by the main thread
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the cases from its own starting point, so that at
      // any moment the threads run different functions on different inputs.
      std::size_t at = static_cast<std::size_t>(t) * all.size() / kThreads;
      for (int i = 0; i < rounds; ++i) {
        for (int call = 0; call < 4; ++call) {
          const Case& c = all[at];
          at = (at + 1) % all.size();
          char* result = c.entry(c.argument.c_str());
          const bool same = result == nullptr ? !c.expected : (c.expected && *c.expected == result);
          if (!same) ++mismatches[t];
          if (result != nullptr && i % 97 == 0) {
            kept[t].push_back(result);
          } else {
            quorvil_free_string(result);
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_FALSE(kept[t].empty());
    for (char* result : kept[t]) quorvil_free_string(result);
  }
}

}  // namespace
