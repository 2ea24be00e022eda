// TRC5: the RC5 block cipher with 32-bit words and a 64-bit block (RC5-32/r/b), a
// variable number of rounds (8 by default) and a key of any length, under TCrypto's
// modes. The expanded key table is rebuilt from Key by SetupKey.
#pragma once

#include <cstdint>
#include <vector>

#include "mail/Cryptcon.h"

class TRC5 : public TCrypto {
public:
    explicit TRC5(TComponent* owner);
    ~TRC5() override;

    int Rounds() const { return m_rounds; }
    void SetRounds(int rounds) { m_rounds = rounds; }

    void EncipherBlock() override;
    void DecipherBlock() override;
    void SetupKey() override;

private:
    int m_rounds = 8;
    std::vector<std::uint32_t> m_table;
};
