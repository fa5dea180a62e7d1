/*
 * Implements the AES block cipher for keys of 16, 24 or 32 bytes. aes_expand_key turns a key into
 * round keys, and the two block functions apply them to a single 16-byte block, decryption undoing
 * encryption's steps in reverse order. The lookup tables are constants built at compile time. A
 * schedule has to come from a successful expansion before it is used; chaining and padding are not
 * done here.
 */
#include "stitch/aes.h"

#include <array>
#include <cstring>

namespace stitch {

namespace {

using ByteTable = std::array<std::uint8_t, 256>;

// Doubles a field element; when bit 7 is shifted out, XOR with 0x1B reduces the result, so 0x80
// becomes 0x1B.
constexpr std::uint8_t xtime(std::uint8_t a) {
  return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) != 0 ? 0x1B : 0x00));
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t gf_multiply(std::uint8_t a, std::uint8_t b) {
  // Adds, by XOR, a doubled once per bit position for each set bit of b. For 0x80 times 3 that is
  // 0x80 ^ 0x1B = 0x9B.
  std::uint8_t product = 0;
  while (b != 0) {
    if ((b & 1) != 0) product = static_cast<std::uint8_t>(product ^ a);
    a = xtime(a);
    b = static_cast<std::uint8_t>(b >> 1);
  }
  return product;
}

constexpr std::uint8_t rotate_left(std::uint8_t value, int shift) {
  // The shift must be 1 to 7; the cast drops bits above the byte, so 0x81 turned by 1 is 0x03.
  return static_cast<std::uint8_t>((value << shift) | (value >> (8 - shift)));
}

// The S-box as FIPS-197 section 5.1.1 defines it: the multiplicative inverse
// followed by the affine transformation. Computed at compile time, so no
// hand-typed table can hold a typo. p walks all non-zero elements as powers
// of the generator 3 while q walks the matching powers of its inverse, so q
// is always p's multiplicative inverse.
constexpr ByteTable make_sbox() {
  ByteTable sbox{};
  std::uint8_t p = 1;
  std::uint8_t q = 1;
  do {
    p = static_cast<std::uint8_t>(p ^ xtime(p));  // p * 3
    q = static_cast<std::uint8_t>(q ^ (q << 1));  // q / 3
    q = static_cast<std::uint8_t>(q ^ (q << 2));
    q = static_cast<std::uint8_t>(q ^ (q << 4));
    // Completes the division by 3. On the first pass q goes 1, 3, 0x0F, 0xFF and here 0xF6, the
    // inverse of p = 3.
    if ((q & 0x80) != 0) q = static_cast<std::uint8_t>(q ^ 0x09);
    sbox[p] = static_cast<std::uint8_t>(q ^ rotate_left(q, 1) ^ rotate_left(q, 2) ^
                                        rotate_left(q, 3) ^ rotate_left(q, 4) ^ 0x63);
  } while (p != 1);
  // Zero has no inverse and the walk never reaches it, so its entry is the affine constant alone.
  sbox[0] = 0x63;
  return sbox;
}

// Works only for a table in which each byte value occurs once, as in the S-box; a repeated value
// would overwrite an entry.
constexpr ByteTable make_inverse(const ByteTable& table) {
  ByteTable inverse{};
  for (int x = 0; x < 256; ++x)
    inverse[table[static_cast<std::size_t>(x)]] = static_cast<std::uint8_t>(x);
  return inverse;
}

constexpr ByteTable make_product_table(std::uint8_t factor) {
  ByteTable table{};
  for (int x = 0; x < 256; ++x) {
    table[static_cast<std::size_t>(x)] = gf_multiply(static_cast<std::uint8_t>(x), factor);
  }
  return table;
}

constexpr ByteTable kSbox = make_sbox();
constexpr ByteTable kInverseSbox = make_inverse(kSbox);
constexpr ByteTable kTimes9 = make_product_table(9);
constexpr ByteTable kTimes11 = make_product_table(11);
constexpr ByteTable kTimes13 = make_product_table(13);
constexpr ByteTable kTimes14 = make_product_table(14);
static_assert(kSbox[0x00] == 0x63 && kSbox[0x01] == 0x7C && kSbox[0x53] == 0xED &&
              kSbox[0xFF] == 0x16 && kInverseSbox[0x63] == 0x00);

using State = std::uint8_t[16];  // column-major: byte r + 4c is row r, column c

// XOR undoes itself, so encryption and decryption share this step.
void add_round_key(State state, const std::uint8_t* round_key) {
  for (int i = 0; i < 16; ++i) state[i] = static_cast<std::uint8_t>(state[i] ^ round_key[i]);
}

void substitute(State state, const ByteTable& table) {
  for (int i = 0; i < 16; ++i) state[i] = table[state[i]];
}

// Row r turns left by r columns (right for the inverse).
void shift_rows(State state, bool inverse) {
  // Rows are read from a copy because writing in place would destroy bytes still needed. Going
  // forward, byte 1 takes byte 5; for the inverse it takes byte 13.
  std::uint8_t copy[16];
  std::memcpy(copy, state, sizeof copy);
  for (int row = 1; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const int from = inverse ? (column + 4 - row) % 4 : (column + row) % 4;
      state[row + 4 * column] = copy[row + 4 * from];
    }
  }
}

void mix_columns(State state) {
  for (int c = 0; c < 4; ++c) {
    std::uint8_t* column = state + 4 * c;
    const std::uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
    // Each output needs 2·a0 ^ 3·a1 ^ a2 ^ a3, turned by one per row. a0 ^ all leaves a1 ^ a2 ^
    // a3, and doubling a0 ^ a1 supplies the rest with one xtime.
    const std::uint8_t all = static_cast<std::uint8_t>(a0 ^ a1 ^ a2 ^ a3);
    column[0] = static_cast<std::uint8_t>(a0 ^ all ^ xtime(static_cast<std::uint8_t>(a0 ^ a1)));
    column[1] = static_cast<std::uint8_t>(a1 ^ all ^ xtime(static_cast<std::uint8_t>(a1 ^ a2)));
    column[2] = static_cast<std::uint8_t>(a2 ^ all ^ xtime(static_cast<std::uint8_t>(a2 ^ a3)));
    column[3] = static_cast<std::uint8_t>(a3 ^ all ^ xtime(static_cast<std::uint8_t>(a3 ^ a0)));
  }
}

// Multiplies each column by the inverse matrix, whose factors 14, 11, 13, 9 move one place right
// per row.
void inverse_mix_columns(State state) {
  for (int c = 0; c < 4; ++c) {
    std::uint8_t* column = state + 4 * c;
    const std::uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
    column[0] = static_cast<std::uint8_t>(kTimes14[a0] ^ kTimes11[a1] ^ kTimes13[a2] ^ kTimes9[a3]);
    column[1] = static_cast<std::uint8_t>(kTimes9[a0] ^ kTimes14[a1] ^ kTimes11[a2] ^ kTimes13[a3]);
    column[2] = static_cast<std::uint8_t>(kTimes13[a0] ^ kTimes9[a1] ^ kTimes14[a2] ^ kTimes11[a3]);
    column[3] = static_cast<std::uint8_t>(kTimes11[a0] ^ kTimes13[a1] ^ kTimes9[a2] ^ kTimes14[a3]);
  }
}

}  // namespace

bool aes_expand_key(const std::uint8_t* key, std::size_t key_length, AesKeySchedule& schedule) {
  // Cleared before the checks, so a rejected key leaves none of the previous round keys behind.
  schedule = AesKeySchedule{};
  if (key == nullptr || (key_length != 16 && key_length != 24 && key_length != 32)) return false;
  const int key_words = static_cast<int>(key_length / 4);
  // A 16-byte key gives 4 words, 10 rounds and 44 schedule words; a 32-byte key gives 8, 14 and
  // 60, which is 240 bytes of round_keys.
  const int rounds = key_words + 6;
  const int total_words = 4 * (rounds + 1);
  std::uint8_t* words = schedule.round_keys;
  std::memcpy(words, key, key_length);
  std::uint8_t round_constant = 1;
  for (int i = key_words; i < total_words; ++i) {
    std::uint8_t temp[4];
    std::memcpy(temp, words + 4 * (i - 1), 4);
    if (i % key_words == 0) {
      // Saved because temp[0] is overwritten before temp[3] takes its old value.
      const std::uint8_t first = temp[0];
      temp[0] = static_cast<std::uint8_t>(kSbox[temp[1]] ^ round_constant);
      temp[1] = kSbox[temp[2]];
      temp[2] = kSbox[temp[3]];
      temp[3] = kSbox[first];
      round_constant = xtime(round_constant);
    } else if (key_words > 6 && i % key_words == 4) {
      // Only 32-byte keys get this extra substitution, halfway between two round-constant steps:
      // words 12, 20 and so on.
      for (std::uint8_t& byte : temp) byte = kSbox[byte];
    }
    for (int b = 0; b < 4; ++b) {
      words[4 * i + b] = static_cast<std::uint8_t>(words[4 * (i - key_words) + b] ^ temp[b]);
    }
  }
  schedule.rounds = rounds;
  return true;
}

void aes_encrypt_block(const AesKeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) {
  // Working on a local copy lets in and out be the same buffer.
  State state;
  std::memcpy(state, in, 16);
  add_round_key(state, schedule.round_keys);
  for (int round = 1; round <= schedule.rounds; ++round) {
    substitute(state, kSbox);
    shift_rows(state, false);
    // The last round has no column mixing, and decryption relies on that by starting without its
    // inverse.
    if (round != schedule.rounds) mix_columns(state);
    add_round_key(state, schedule.round_keys + 16 * round);
  }
  std::memcpy(out, state, 16);
}

void aes_decrypt_block(const AesKeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) {
  State state;
  std::memcpy(state, in, 16);
  add_round_key(state, schedule.round_keys + 16 * schedule.rounds);
  // The last round key is already removed, so with 10 rounds this runs from key 9 down to key 0.
  for (int round = schedule.rounds - 1; round >= 0; --round) {
    shift_rows(state, true);
    substitute(state, kInverseSbox);
    add_round_key(state, schedule.round_keys + 16 * round);
    // Follows the key step because encryption mixes before adding the key; key 0 was added before
    // any mixing, so nothing is left to undo there.
    if (round != 0) inverse_mix_columns(state);
  }
  std::memcpy(out, state, 16);
}

}  // namespace stitch
