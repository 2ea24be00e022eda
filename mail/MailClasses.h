// Registers the mail library's components and the objects they hold with the property
// registry, so that stored forms can create them and reach their published properties.
#pragma once

// Registers the class library's own classes first; once per process.
void RegisterMailClasses();
