"""RC5-32/r/b on one block, written from the published description, for the tests
only: python3 rc5_oracle.py ROUNDS KEYHEX BLOCKHEX prints the enciphered block in hex.
Words are little-endian; an empty key expands as one zero word."""
import sys

MASK = 0xFFFFFFFF


def rotl(x, n):
    n &= 31
    return ((x << n) | (x >> (32 - n))) & MASK if n else x


def encipher(rounds, key, block):
    t = 2 * rounds + 2
    c = max(1, (len(key) + 3) // 4)
    words = [0] * c
    for i, byte in enumerate(key):
        words[i // 4] |= byte << (8 * (i % 4))
    table = [(0xB7E15163 + i * 0x9E3779B9) & MASK for i in range(t)]
    a = b = i = j = 0
    for _ in range(3 * max(t, c)):
        a = table[i] = rotl((table[i] + a + b) & MASK, 3)
        b = words[j] = rotl((words[j] + a + b) & MASK, a + b)
        i, j = (i + 1) % t, (j + 1) % c
    a = (int.from_bytes(block[:4], "little") + table[0]) & MASK
    b = (int.from_bytes(block[4:], "little") + table[1]) & MASK
    for r in range(1, rounds + 1):
        a = (rotl(a ^ b, b) + table[2 * r]) & MASK
        b = (rotl(b ^ a, a) + table[2 * r + 1]) & MASK
    return a.to_bytes(4, "little") + b.to_bytes(4, "little")


print(encipher(int(sys.argv[1]), bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])).hex())
