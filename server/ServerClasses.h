// Publishes the components that the server's stored forms create (the FTP server, the
// zip archiver and the controls of the lower layers) to the property registry, once.
#pragma once

void RegisterServerClasses();
