# The library's version, major.minor.patch; the build checks that it matches the project's.
__version__ = "1.0.1"
