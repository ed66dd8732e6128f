#pragma once
// Password hashes of system users: salted PBKDF2-HMAC-SHA256, compared in constant time.
//
// Stored form (fits the 50-character SYSPASSWORD column): "$p1$" + base64(12-byte salt) + "$" +
// base64(21-byte derived key), unpadded. Version "p1" means 100 000 iterations.
#include <QString>

namespace senvara::organisation {

QString HashPassword(const QString &password);
// True when the stored text is a hash of this system (as opposed to a password stored before hashing).
bool IsPasswordHash(const QString &stored);
// Checks a typed password against the stored text. A stored text that is no hash (an account created
// before passwords were hashed) is compared as plain text, in constant time; the caller then rehashes it.
bool VerifyPassword(const QString &password, const QString &stored);

} // namespace senvara::organisation
