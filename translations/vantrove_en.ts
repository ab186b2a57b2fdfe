<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>BundleCheck</name>
    <message>
        <source>aucun .app trouvé</source>
        <translation>no .app found</translation>
    </message>
    <message>
        <source>%1 est un lien symbolique</source>
        <translation>%1 is a symbolic link</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas un dossier</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas un fichier exécutable</source>
        <translation>%1 is not an executable file</translation>
    </message>
    <message>
        <source>%1 manquant</source>
        <translation>%1 missing</translation>
    </message>
</context>
<context>
    <name>BundleDetails</name>
    <message>
        <source>signature de plus de %1 Mio</source>
        <translation>signature larger than %1 MiB</translation>
    </message>
    <message>
        <source>contenu différent de la liste des fichiers de l&apos;archive</source>
        <translation>contents differ from the archive&apos;s list of files</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>L&apos;option --%1 est donnée deux fois.</source>
        <translation>The option --%1 is given twice.</translation>
    </message>
    <message>
        <source>Argument en trop&#xa0;: «&#xa0;%1&#xa0;».</source>
        <translation>One argument too many: “%1”.</translation>
    </message>
    <message>
        <source>Option inconnue&#xa0;: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>L&apos;option --%1 ne prend pas de valeur.</source>
        <translation>The option --%1 takes no value.</translation>
    </message>
    <message>
        <source>L&apos;option --%1 attend une valeur.</source>
        <translation>The option --%1 needs a value.</translation>
    </message>
    <message>
        <source>Ligne de commande refusée&#xa0;: %1</source>
        <translation>Command line refused: %1</translation>
    </message>
</context>
<context>
    <name>DurableFile</name>
    <message>
        <source>disque plein</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>système de fichiers en lecture seule</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>dossier en lecture seule pour toi</source>
        <translation>folder read-only for you</translation>
    </message>
    <message>
        <source>dossier introuvable</source>
        <translation>folder not found</translation>
    </message>
    <message>
        <source>erreur d&apos;écriture du disque</source>
        <translation>disk write error</translation>
    </message>
    <message>
        <source>nom trop long</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>erreur système %1</source>
        <translation>system error %1</translation>
    </message>
</context>
<context>
    <name>ElfHeaders</name>
    <message>
        <source>pas un fichier ELF</source>
        <translation>not an ELF file</translation>
    </message>
    <message>
        <source>en-tête ELF tronqué</source>
        <translation>truncated ELF header</translation>
    </message>
    <message>
        <source>classe ELF %1 inconnue</source>
        <translation>unknown ELF class %1</translation>
    </message>
    <message>
        <source>ordre des octets ELF %1 inconnu</source>
        <translation>unknown ELF byte order %1</translation>
    </message>
    <message>
        <source>aucun en-tête de programme</source>
        <translation>no program header</translation>
    </message>
    <message>
        <source>trop d&apos;en-têtes de programme</source>
        <translation>too many program headers</translation>
    </message>
    <message>
        <source>en-têtes de programme de %1 octets au lieu de %2</source>
        <translation>program headers of %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>en-têtes de programme au-delà des %1 premiers Kio</source>
        <translation>program headers beyond the first %1 KiB</translation>
    </message>
    <message>
        <source>en-têtes de programme tronqués</source>
        <translation>truncated program headers</translation>
    </message>
    <message>
        <source>aucun segment PT_LOAD</source>
        <translation>no PT_LOAD segment</translation>
    </message>
</context>
<context>
    <name>GoogleAuth</name>
    <message>
        <source>Connexion à Google expirée ou révoquée&#xa0;: reconnecte-toi à Google.</source>
        <translation>Google sign-in expired or revoked: sign in to Google again.</translation>
    </message>
    <message>
        <source>Serveur local impossible (%1)</source>
        <translation>Local server impossible (%1)</translation>
    </message>
    <message>
        <source>Autorisation refusée ou invalide (%1)</source>
        <translation>Authorization refused or invalid (%1)</translation>
    </message>
    <message>
        <source>l&apos;accès a été refusé sur la page de Google&#x202f;; reconnecte-toi et accepte l&apos;accès demandé, avec un compte qui a accès à la Play Console.</source>
        <translation>access was refused on Google&apos;s page; sign in again and accept the access requested, with an account that has access to the Play Console.</translation>
    </message>
    <message>
        <source>l&apos;administrateur de ton compte Google bloque cette application&#x202f;; demande-lui d&apos;autoriser le client OAuth de Vantrove, ou connecte-toi avec un autre compte.</source>
        <translation>your Google account&apos;s administrator blocks this application; ask them to allow Vantrove&apos;s OAuth client, or sign in with another account.</translation>
    </message>
    <message>
        <source>ce client OAuth est réservé aux comptes de son organisation&#x202f;; connecte-toi avec un compte de l&apos;organisation, ou passe le client en «&#xa0;Externe&#xa0;» dans la console Google Cloud (Écran de consentement OAuth).</source>
        <translation>this OAuth client is restricted to its organization&apos;s accounts; sign in with an account of the organization, or set the client to “External” in the Google Cloud console (OAuth consent screen).</translation>
    </message>
    <message>
        <source>Google n&apos;accepte pas ce client OAuth pour la connexion&#x202f;; vérifie dans «&#xa0;Vantrove ▸ Client OAuth…&#xa0;» qu&apos;il s&apos;agit d&apos;un client de type «&#xa0;Application de bureau&#xa0;» de ton projet.</source>
        <translation>Google does not accept this OAuth client for signing in; check in “Vantrove ▸ OAuth client…” that it is a “Desktop app” client of your project.</translation>
    </message>
    <message>
        <source>Google refuse l&apos;accès à Google Play demandé pour ce client&#x202f;; active l&apos;API Google Play Android Developer dans le projet Google Cloud du client, puis reconnecte-toi.</source>
        <translation>Google refuses the Google Play access requested for this client; enable the Google Play Android Developer API in the client&apos;s Google Cloud project, then sign in again.</translation>
    </message>
    <message>
        <source>le service de connexion de Google a eu un problème passager&#x202f;; réessaie dans quelques minutes.</source>
        <translation>Google&apos;s sign-in service had a passing problem; try again in a few minutes.</translation>
    </message>
    <message>
        <source>Google a refusé la demande de connexion&#x202f;; réessaie, et si cela recommence, vérifie le client OAuth dans «&#xa0;Vantrove ▸ Client OAuth…&#xa0;».</source>
        <translation>Google refused the sign-in request; try again, and if it happens again, check the OAuth client in “Vantrove ▸ OAuth client…”.</translation>
    </message>
    <message>
        <source>Réponse du serveur de tokens invalide (%1)</source>
        <translation>Invalid response from the token server (%1)</translation>
    </message>
    <message>
        <source>Le serveur de connexion de Google a répondu par une redirection vers %1, refusée&#xa0;: un proxy ou un portail captif intercepte peut-être les échanges.</source>
        <translation>Google&apos;s sign-in server answered with a redirect to %1, refused: a proxy or a captive portal may be intercepting the exchanges.</translation>
    </message>
    <message>
        <source>Le serveur de connexion de Google demande d&apos;attendre environ %1 avant une nouvelle demande&#xa0;: réessaie après ce délai.</source>
        <translation>Google&apos;s sign-in server asks to wait about %1 before a new request: try again after that time.</translation>
    </message>
    <message>
        <source>Non connecté à Google</source>
        <translation>Not signed in to Google</translation>
    </message>
    <message>
        <source>Le trousseau du système est indisponible&#xa0;: le jeton de connexion n&apos;a pas pu être enregistré. Déverrouille ou installe un trousseau (GNOME Keyring, KWallet) puis réessaie.</source>
        <translation>The system keyring is unavailable: the sign-in token could not be saved. Unlock or install a keyring (GNOME Keyring, KWallet), then try again.</translation>
    </message>
    <message>
        <source>Client OAuth non configuré&#xa0;: importe le client de ton projet Google Cloud par Vantrove ▸ Client OAuth…</source>
        <translation>OAuth client not set up: import your Google Cloud project&apos;s client with Vantrove ▸ OAuth client…</translation>
    </message>
    <message>
        <source>Connexion annulée</source>
        <translation>Sign-in cancelled</translation>
    </message>
    <message>
        <source>URL invalide</source>
        <translation>Invalid URL</translation>
    </message>
    <message>
        <source>aucun navigateur à ouvrir</source>
        <translation>no browser to open</translation>
    </message>
    <message>
        <source>URL d&apos;autorisation invalide</source>
        <translation>Invalid authorization URL</translation>
    </message>
    <message>
        <source>refresh_token manquant</source>
        <translation>refresh_token missing</translation>
    </message>
    <message>
        <source>access_token manquant</source>
        <translation>access_token missing</translation>
    </message>
</context>
<context>
    <name>HistoryLock</name>
    <message>
        <source>un autre programme Vantrove l&apos;écrit depuis plus de %1 s</source>
        <translation>another Vantrove program has been writing it for more than %1 s</translation>
    </message>
</context>
<context>
    <name>Http</name>
    <message>
        <source>Délai d&apos;attente dépassé</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>Téléchargement annulé</source>
        <translation>Download cancelled</translation>
    </message>
    <message>
        <source>Fichier trop volumineux (plus de %1 Mio)</source>
        <translation>File too large (more than %1 MiB)</translation>
    </message>
</context>
<context>
    <name>HttpFailure</name>
    <message>
        <source>%1 Mio</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 Kio</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>autorité de certification inconnue</source>
        <translation>unknown certificate authority</translation>
    </message>
    <message>
        <source>Le proxy %1 refuse le nom ou le mot de passe donné (407)&#xa0;: corrige-les dans son adresse (https_proxy=http://nom:mot-de-passe@proxy:port, les caractères réservés écrits en %XX).</source>
        <translation>The proxy %1 refuses the user name or password given (407): correct them in its address (https_proxy=http://name:password@proxy:port, reserved characters written as %XX).</translation>
    </message>
    <message>
        <source>Le proxy demande un identifiant (407)&#xa0;: mets-le dans son adresse, https_proxy=http://nom:mot-de-passe@proxy:port.</source>
        <translation>The proxy asks for credentials (407): put them in its address, https_proxy=http://name:password@proxy:port.</translation>
    </message>
    <message>
        <source>il est établi pour un autre nom que %1</source>
        <translation>it is issued for another name than %1</translation>
    </message>
    <message>
        <source>certificat expiré</source>
        <translation>certificate expired</translation>
    </message>
    <message>
        <source>certificat pas encore valide</source>
        <translation>certificate not yet valid</translation>
    </message>
    <message>
        <source>certificat auto-signé</source>
        <translation>self-signed certificate</translation>
    </message>
    <message>
        <source>certificat révoqué</source>
        <translation>certificate revoked</translation>
    </message>
    <message>
        <source>certificat invalide&#xa0;: %1</source>
        <translation>invalid certificate: %1</translation>
    </message>
    <message>
        <source>Le proxy %1 accepte la connexion mais ne répond pas&#xa0;: vérifie https_proxy, http_proxy et ALL_PROXY, ou essaie sans proxy.</source>
        <translation>The proxy %1 accepts the connection but does not answer: check https_proxy, http_proxy and ALL_PROXY, or try without a proxy.</translation>
    </message>
    <message>
        <source>le proxy %1 ne répond pas</source>
        <translation>the proxy %1 does not answer</translation>
    </message>
    <message>
        <source>Requête abandonnée</source>
        <translation>Request dropped</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: %1 n&apos;a rien envoyé ni reçu pendant %2 s.</source>
        <translation>Timed out: %1 sent and received nothing for %2 s.</translation>
    </message>
    <message>
        <source>%1 ne répond plus (délai dépassé)</source>
        <translation>%1 no longer answers (timed out)</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: %1 répond trop lentement (moins de %2/s pendant %3 s).</source>
        <translation>Timed out: %1 answers too slowly (less than %2/s for %3 s).</translation>
    </message>
    <message>
        <source>%1 répond trop lentement</source>
        <translation>%1 answers too slowly</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: l&apos;échange avec %1 a duré plus de %2 s.</source>
        <translation>Timed out: the exchange with %1 took more than %2 s.</translation>
    </message>
    <message>
        <source>l&apos;échange avec %1 dure trop</source>
        <translation>the exchange with %1 takes too long</translation>
    </message>
    <message>
        <source>Réponse de %1 trop volumineuse (en-têtes de plus de %2).</source>
        <translation>Response from %1 too large (headers of more than %2).</translation>
    </message>
    <message>
        <source>Réponse de %1 trop volumineuse (plus de %2).</source>
        <translation>Response from %1 too large (more than %2).</translation>
    </message>
    <message>
        <source>Le proxy refuse la connexion vers %1 (réponse %2)&#xa0;: vérifie https_proxy, http_proxy, ALL_PROXY et no_proxy.</source>
        <translation>The proxy refuses the connection to %1 (response %2): check https_proxy, http_proxy, ALL_PROXY and no_proxy.</translation>
    </message>
    <message>
        <source>Connexion avec %1 interrompue&#xa0;: vérifie la connexion Internet.</source>
        <translation>Connection with %1 interrupted: check the Internet connection.</translation>
    </message>
    <message>
        <source>la connexion avec %1 s&apos;interrompt</source>
        <translation>the connection with %1 breaks off</translation>
    </message>
    <message>
        <source>Réponse illisible de %1 (HTTP invalide)&#xa0;: un proxy ou un pare-feu altère peut-être les échanges.</source>
        <translation>Unreadable response from %1 (invalid HTTP): a proxy or a firewall may be altering the exchanges.</translation>
    </message>
    <message>
        <source>Adresse %1 introuvable&#xa0;: vérifie la connexion Internet.</source>
        <translation>Address %1 not found: check the Internet connection.</translation>
    </message>
    <message>
        <source>l&apos;adresse %1 ne se résout pas (DNS)</source>
        <translation>the address %1 does not resolve (DNS)</translation>
    </message>
    <message>
        <source>Proxy introuvable&#xa0;: vérifie https_proxy, http_proxy et ALL_PROXY.</source>
        <translation>Proxy not found: check https_proxy, http_proxy and ALL_PROXY.</translation>
    </message>
    <message>
        <source>Le proxy %1 ne répond pas&#xa0;: vérifie https_proxy, http_proxy et ALL_PROXY.</source>
        <translation>The proxy %1 does not answer: check https_proxy, http_proxy and ALL_PROXY.</translation>
    </message>
    <message>
        <source>le proxy %1 refuse la connexion</source>
        <translation>the proxy %1 refuses the connection</translation>
    </message>
    <message>
        <source>Connexion refusée par %1&#xa0;: aucun service à cette adresse.</source>
        <translation>Connection refused by %1: no service at this address.</translation>
    </message>
    <message>
        <source>%1 refuse la connexion</source>
        <translation>%1 refuses the connection</translation>
    </message>
    <message>
        <source>Délai d&apos;attente dépassé&#xa0;: %1 ne répond pas.</source>
        <translation>Timed out: %1 does not answer.</translation>
    </message>
    <message>
        <source>%1 ne répond pas (délai dépassé)</source>
        <translation>%1 does not answer (timed out)</translation>
    </message>
    <message>
        <source>Certificat de %1 refusé (%2)&#xa0;: rien n&apos;a été envoyé. Si ton réseau passe par un proxy qui inspecte TLS, ajoute son autorité au système (son fichier .crt dans /usr/local/share/ca-certificates, puis sudo update-ca-certificates) ou nomme son fichier PEM dans VANTROVE_CA_FILE.</source>
        <translation>Certificate of %1 refused (%2): nothing was sent. If your network goes through a proxy that inspects TLS, add its authority to the system (its .crt file in /usr/local/share/ca-certificates, then sudo update-ca-certificates) or name its PEM file in VANTROVE_CA_FILE.</translation>
    </message>
    <message>
        <source>Certificat de %1 refusé (%2)&#xa0;: rien n&apos;a été envoyé.</source>
        <translation>Certificate of %1 refused (%2): nothing was sent.</translation>
    </message>
    <message>
        <source>Fichier d&apos;autorités illisible&#xa0;: %1 (VANTROVE_CA_FILE).</source>
        <translation>Unreadable authorities file: %1 (VANTROVE_CA_FILE).</translation>
    </message>
    <message>
        <source>Connexion sécurisée impossible avec %1 (négociation TLS refusée)&#xa0;: rien n&apos;a été envoyé.</source>
        <translation>Secure connection impossible with %1 (TLS negotiation refused): nothing was sent.</translation>
    </message>
    <message>
        <source>la négociation TLS avec %1 échoue</source>
        <translation>the TLS negotiation with %1 fails</translation>
    </message>
    <message>
        <source>Protocole non pris en charge&#xa0;: %1</source>
        <translation>Unsupported protocol: %1</translation>
    </message>
    <message>
        <source>Lecture de %1 impossible</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>Adresse invalide&#xa0;: %1</source>
        <translation>Invalid address: %1</translation>
    </message>
    <message>
        <source>L&apos;identifiant du proxy contient un «&#xa0;%1&#xa0;» non encodé&#xa0;: écris-le %2 dans l&apos;adresse du proxy (https_proxy, http_proxy ou ALL_PROXY)&#xa0;: un mot de passe p@ss s&apos;écrit http://nom:p%40ss@proxy:port.</source>
        <translation>The proxy&apos;s user name contains an unencoded “%1”: write it %2 in the proxy&apos;s address (https_proxy, http_proxy or ALL_PROXY): a password p@ss is written http://name:p%40ss@proxy:port.</translation>
    </message>
</context>
<context>
    <name>HttpTransfer</name>
    <message>
        <source>Écriture de %1 impossible (%2)</source>
        <translation>Cannot write %1 (%2)</translation>
    </message>
    <message>
        <source>Lecture de %1 impossible (%2)</source>
        <translation>Cannot read %1 (%2)</translation>
    </message>
    <message>
        <source>Lecture de %1 impossible (le fichier a changé pendant le téléchargement)</source>
        <translation>Cannot read %1 (the file changed during the download)</translation>
    </message>
    <message>
        <source>le fichier a changé pendant l&apos;envoi</source>
        <translation>the file changed during the upload</translation>
    </message>
</context>
<context>
    <name>JarSignature</name>
    <message>
        <source>%1 modifié après la signature, ses attributs principaux diffèrent de leur empreinte dans %2</source>
        <translation>%1 changed after signing, its main attributes differ from their digest in %2</translation>
    </message>
    <message>
        <source>%1 signe %2, absent de %3</source>
        <translation>%1 signs %2, missing from %3</translation>
    </message>
    <message>
        <source>%1 modifié après la signature, la section de %2 diffère de son empreinte dans %3</source>
        <translation>%1 changed after signing, the section of %2 differs from its digest in %3</translation>
    </message>
    <message>
        <source>bloc de signature illisible</source>
        <translation>unreadable signature block</translation>
    </message>
    <message>
        <source>aucun certificat de signataire</source>
        <translation>no signer certificate</translation>
    </message>
    <message>
        <source>la signature ne correspond pas au fichier %1</source>
        <translation>the signature does not match the file %1</translation>
    </message>
    <message>
        <source>%1 ou %2 de plus de %3 Mo, illisible comme signature</source>
        <translation>%1 or %2 larger than %3 MB, unreadable as a signature</translation>
    </message>
    <message>
        <source>%1 sans Signature-Version 1.0</source>
        <translation>%1 without Signature-Version 1.0</translation>
    </message>
    <message>
        <source>la signature %1 ne correspond pas à %2</source>
        <translation>the signature %1 does not match %2</translation>
    </message>
    <message>
        <source>pas de %1</source>
        <translation>no %1</translation>
    </message>
    <message>
        <source>%1 modifié après la signature, son empreinte %2 diffère de celle de %3</source>
        <translation>%1 changed after signing, its digest %2 differs from the one in %3</translation>
    </message>
</context>
<context>
    <name>KeychainStore</name>
    <message>
        <source>Le trousseau du système est indisponible</source>
        <translation>The system keyring is unavailable</translation>
    </message>
    <message>
        <source>. Déverrouille ou installe un trousseau (GNOME Keyring, KWallet) puis réessaie.</source>
        <translation>. Unlock or install a keyring (GNOME Keyring, KWallet), then try again.</translation>
    </message>
    <message>
        <source>Accès au trousseau refusé. Réessaie et autorise l&apos;accès quand le trousseau le demande.</source>
        <translation>Access to the keyring refused. Try again and allow access when the keyring asks.</translation>
    </message>
</context>
<context>
    <name>LoopbackAuthReceiver</name>
    <message>
        <source>Vantrove connecté</source>
        <translation>Vantrove signed in</translation>
    </message>
    <message>
        <source>&lt;h2&gt;✅ Vantrove connecté&lt;/h2&gt;&lt;p&gt;Tu peux fermer cet onglet et revenir à l&apos;app.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;✅ Vantrove signed in&lt;/h2&gt;&lt;p&gt;You can close this tab and go back to the app.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Vantrove non connecté</source>
        <translation>Vantrove not signed in</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Vantrove n&apos;est pas connecté&lt;/h2&gt;&lt;p&gt;Google a refusé la connexion (%1). Reviens à l&apos;app pour réessayer.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Vantrove is not signed in&lt;/h2&gt;&lt;p&gt;Google refused the sign-in (%1). Go back to the app to try again.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Requête inconnue</source>
        <translation>Unknown request</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Requête inconnue&lt;/h2&gt;&lt;p&gt;Cette adresse n&apos;attend que le retour de Google pour la connexion en cours de Vantrove.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Unknown request&lt;/h2&gt;&lt;p&gt;This address only waits for Google&apos;s return for Vantrove&apos;s sign-in in progress.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>port introuvable</source>
        <translation>port not found</translation>
    </message>
</context>
<context>
    <name>MemberStream</name>
    <message>
        <source>contenu différent de la liste des fichiers de l&apos;archive</source>
        <translation>contents differ from the archive&apos;s list of files</translation>
    </message>
    <message>
        <source>contenu de plus de %1 Gio</source>
        <translation>contents larger than %1 GiB</translation>
    </message>
    <message>
        <source>nom de fichier inattendu «&#xa0;%1&#xa0;»</source>
        <translation>unexpected file name “%1”</translation>
    </message>
</context>
<context>
    <name>NativeLibraries</name>
    <message>
        <source>en-têtes ELF non lus</source>
        <translation>ELF headers not read</translation>
    </message>
</context>
<context>
    <name>OAuthClient</name>
    <message>
        <source>Importe le fichier que la console Google Cloud télécharge pour un client OAuth de type «&#xa0;Application de bureau&#xa0;» (client_secret_….json).</source>
        <translation>Import the file the Google Cloud console downloads for a “Desktop app” OAuth client (client_secret_….json).</translation>
    </message>
    <message>
        <source>Le client OAuth n&apos;a pas pu être enregistré dans «&#xa0;%1&#xa0;». Vérifie que ce dossier est accessible en écriture, puis réessaie.</source>
        <translation>The OAuth client could not be saved in “%1”. Check that this folder is writable, then try again.</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source> n&apos;est pas un fichier JSON lisible. </source>
        <translation> is not a readable JSON file. </translation>
    </message>
    <message>
        <source> est une clé de compte de service, pas un client OAuth&#xa0;: elle sert à «&#xa0;vantrove-cli send --service-account&#xa0;». </source>
        <translation> is a service account key, not an OAuth client: it is for “vantrove-cli send --service-account”. </translation>
    </message>
    <message>
        <source> est un client OAuth de type «&#xa0;Application Web&#xa0;»&#x202f;; Vantrove a besoin d&apos;un client de type «&#xa0;Application de bureau&#xa0;». </source>
        <translation> is a “Web application” OAuth client; Vantrove needs a “Desktop app” client. </translation>
    </message>
    <message>
        <source> n&apos;est pas un fichier de client OAuth Google (objet «&#xa0;installed&#xa0;» attendu). </source>
        <translation> is not a Google OAuth client file (“installed” object expected). </translation>
    </message>
    <message>
        <source> est incomplet (champ «&#xa0;%1&#xa0;» manquant ou invalide). </source>
        <translation> is incomplete (field “%1” missing or invalid). </translation>
    </message>
    <message>
        <source>Identifiant du client manquant ou invalide&#xa0;: colle l&apos;«&#xa0;ID client&#xa0;» affiché par la console Google Cloud (…apps.googleusercontent.com), sans espace.</source>
        <translation>Client ID missing or invalid: paste the “Client ID” the Google Cloud console shows (…apps.googleusercontent.com), without spaces.</translation>
    </message>
    <message>
        <source>Code secret du client manquant ou invalide&#xa0;: colle le «&#xa0;Code secret du client&#xa0;» affiché par la console Google Cloud, sans espace.</source>
        <translation>Client secret missing or invalid: paste the “Client secret” the Google Cloud console shows, without spaces.</translation>
    </message>
    <message>
        <source>Le fichier «&#xa0;%1&#xa0;» n&apos;a pas pu être lu (%2). </source>
        <translation>The file “%1” could not be read (%2). </translation>
    </message>
    <message>
        <source>Le code secret du client OAuth importé est introuvable dans le trousseau&#xa0;: importe à nouveau le client (Vantrove ▸ Client OAuth…).</source>
        <translation>The imported OAuth client&apos;s secret is not in the keyring: import the client again (Vantrove ▸ OAuth client…).</translation>
    </message>
</context>
<context>
    <name>OpenRegular</name>
    <message>
        <source>dossier</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>tube nommé</source>
        <translation>named pipe</translation>
    </message>
    <message>
        <source>périphérique</source>
        <translation>device</translation>
    </message>
    <message>
        <source>socket</source>
        <translation>socket</translation>
    </message>
    <message>
        <source>type de fichier inconnu</source>
        <translation>unknown file type</translation>
    </message>
    <message>
        <source>fichier introuvable</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>lecture non autorisée</source>
        <translation>reading not allowed</translation>
    </message>
    <message>
        <source>trop de liens symboliques</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>erreur de lecture du disque</source>
        <translation>disk read error</translation>
    </message>
    <message>
        <source>nom trop long</source>
        <translation>name too long</translation>
    </message>
</context>
<context>
    <name>PlayTrack</name>
    <message>
        <source>Test interne</source>
        <translation>Internal testing</translation>
    </message>
    <message>
        <source>Test fermé (alpha)</source>
        <translation>Closed testing (alpha)</translation>
    </message>
    <message>
        <source>Test ouvert (bêta)</source>
        <translation>Open testing (beta)</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Production</translation>
    </message>
</context>
<context>
    <name>Refusal</name>
    <message>
        <source>Envoi interrompu</source>
        <translation>Send interrupted</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>fichier trop volumineux</source>
        <translation>file too large</translation>
    </message>
</context>
<context>
    <name>ServiceAccount</name>
    <message>
        <source>Crée une clé au format JSON pour le compte de service dans la console Google Cloud (IAM et administration ▸ Comptes de service ▸ Clés).</source>
        <translation>Create a JSON key for the service account in the Google Cloud console (IAM &amp; Admin ▸ Service accounts ▸ Keys).</translation>
    </message>
    <message>
        <source>«&#xa0;%1&#xa0;»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas une clé de compte de service&#xa0;: %2. %3</source>
        <translation>%1 is not a service account key: %2. %3</translation>
    </message>
    <message>
        <source>La clé privée de %1 est illisible (une clé RSA au format PEM est attendue). %2</source>
        <translation>The private key of %1 is unreadable (an RSA key in PEM format is expected). %2</translation>
    </message>
    <message>
        <source>access_token manquant</source>
        <translation>access_token missing</translation>
    </message>
    <message>
        <source>URL invalide</source>
        <translation>Invalid URL</translation>
    </message>
    <message>
        <source>ce n&apos;est pas un objet JSON valide</source>
        <translation>it is not a valid JSON object</translation>
    </message>
    <message>
        <source>c&apos;est le fichier d&apos;un client OAuth (%1)</source>
        <translation>it is an OAuth client&apos;s file (%1)</translation>
    </message>
    <message>
        <source>aucun champ «&#xa0;type&#xa0;»</source>
        <translation>no “type” field</translation>
    </message>
    <message>
        <source>%1 au lieu de «&#xa0;service_account&#xa0;»</source>
        <translation>%1 instead of “service_account”</translation>
    </message>
    <message>
        <source>La clé de compte de service %1 est incomplète (champ «&#xa0;%2&#xa0;» manquant). %3</source>
        <translation>The service account key %1 is incomplete (field “%2” missing). %3</translation>
    </message>
    <message>
        <source>Impossible de lire la clé de compte de service %1 (%2). Vérifie le chemin du fichier et ses droits de lecture.</source>
        <translation>Cannot read the service account key %1 (%2). Check the file&apos;s path and its read permissions.</translation>
    </message>
    <message>
        <source>le fichier dépasse %1 Kio</source>
        <translation>the file exceeds %1 KiB</translation>
    </message>
    <message>
        <source>La signature avec la clé du compte de service %1 a échoué. %2</source>
        <translation>Signing with the service account key %1 failed. %2</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>accès refusé</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>adresse déjà prise</source>
        <translation>address already in use</translation>
    </message>
    <message>
        <source>ressources du système épuisées</source>
        <translation>system resources exhausted</translation>
    </message>
    <message>
        <source>erreur du socket local</source>
        <translation>local socket error</translation>
    </message>
    <message>
        <source>Le dossier de l&apos;historique %1 n&apos;accepte pas d&apos;écriture&#xa0;: rien de ce que tu fais ici ne sera enregistré. Rends-le accessible en écriture, puis relance Vantrove.</source>
        <translation>The history folder %1 does not accept writing: nothing you do here will be saved. Make it writable, then restart Vantrove.</translation>
    </message>
    <message>
        <source>Vantrove ne peut pas écouter les lancements suivants (%1)&#xa0;: un fichier ouvert depuis le bureau ou la ligne de commande n&apos;arrivera pas dans cette fenêtre. Vérifie le dossier %2, puis relance Vantrove.</source>
        <translation>Vantrove cannot listen for the next launches (%1): a file opened from the desktop or the command line will not reach this window. Check the folder %2, then restart Vantrove.</translation>
    </message>
</context>
<context>
    <name>Storage</name>
    <message>
        <source>renommage non autorisé</source>
        <translation>renaming not allowed</translation>
    </message>
    <message>
        <source>Historique non enregistré&#xa0;: %1 est illisible (%2) et n&apos;a pas pu être mis de côté (%3). Rends-le lisible, déplace-le ou supprime-le.</source>
        <translation>History not saved: %1 is unreadable (%2) and could not be set aside (%3). Make it readable, move it or delete it.</translation>
    </message>
    <message>
        <source>Historique non enregistré (%1)&#xa0;: vérifie l&apos;espace libre et les droits du dossier %2.</source>
        <translation>History not saved (%1): check the free space and the permissions of the folder %2.</translation>
    </message>
    <message>
        <source>Historique non enregistré (ligne sans date valide)</source>
        <translation>History not saved (row without a valid date)</translation>
    </message>
    <message>
        <source>Historique non enregistré&#xa0;: %1 est un lien vers %2, qui ne peut pas être créé (%3). Rends ce dossier accessible, ou supprime le lien.</source>
        <translation>History not saved: %1 is a link to %2, which cannot be created (%3). Make that folder accessible, or delete the link.</translation>
    </message>
    <message>
        <source>Historique introuvable&#xa0;: %1 est un lien vers %2, qui n&apos;existe pas&#x202f;; la liste repart vide et sera enregistrée là.</source>
        <translation>History not found: %1 is a link to %2, which does not exist; the list starts empty and will be saved there.</translation>
    </message>
    <message>
        <source>Historique illisible (%1)&#xa0;: mis de côté sous le nom %2&#x202f;; la liste repart vide.</source>
        <translation>History unreadable (%1): set aside as %2; the list starts empty.</translation>
    </message>
</context>
<context>
    <name>SwapLog</name>
    <message>
        <source>Mise à jour échouée&#xa0;: </source>
        <translation>Update failed: </translation>
    </message>
    <message>
        <source>la mise à jour a été interrompue avant la fin&#x202f;; relance-la depuis le menu</source>
        <translation>the update was interrupted before the end; start it again from the menu</translation>
    </message>
</context>
<context>
    <name>UpdateFeed</name>
    <message>
        <source>Archive invalide (%1)</source>
        <translation>Invalid archive (%1)</translation>
    </message>
    <message>
        <source>Lien de mise à jour invalide</source>
        <translation>Invalid update link</translation>
    </message>
    <message>
        <source>Somme de contrôle invalide (archive corrompue)</source>
        <translation>Invalid checksum (corrupted archive)</translation>
    </message>
    <message>
        <source>Installation impossible&#xa0;: Vantrove ne s&apos;exécute pas depuis un dossier Vantrove.app (aucune installation à remplacer)</source>
        <translation>Installation impossible: Vantrove does not run from a Vantrove.app folder (no installation to replace)</translation>
    </message>
    <message>
        <source>Vantrove a été installé par ton gestionnaire de paquets&#xa0;: mets-le à jour avec lui (apt)</source>
        <translation>Vantrove was installed by your package manager: update it with that (apt)</translation>
    </message>
    <message>
        <source>Signature invalide</source>
        <translation>Invalid signature</translation>
    </message>
    <message>
        <source>Signature invalide (absente du flux de mise à jour)</source>
        <translation>Invalid signature (missing from the update feed)</translation>
    </message>
    <message>
        <source>Aucune clé de vérification des versions n&apos;est configurée (VANTROVE_UPDATE_PUBLIC_KEY)&#xa0;: installe la nouvelle version à la main</source>
        <translation>No key to verify versions is configured (VANTROVE_UPDATE_PUBLIC_KEY): install the new version by hand</translation>
    </message>
    <message>
        <source>Clé de vérification des versions invalide (VANTROVE_UPDATE_PUBLIC_KEY)&#xa0;: installe la nouvelle version à la main</source>
        <translation>Invalid key to verify versions (VANTROVE_UPDATE_PUBLIC_KEY): install the new version by hand</translation>
    </message>
    <message>
        <source>Flux de mise à jour illisible (%1)</source>
        <translation>Unreadable update feed (%1)</translation>
    </message>
    <message>
        <source>champ «&#xa0;%1&#xa0;» manquant</source>
        <translation>field “%1” missing</translation>
    </message>
    <message>
        <source>champ «&#xa0;%1&#xa0;» n&apos;est pas un texte</source>
        <translation>field “%1” is not a text</translation>
    </message>
    <message>
        <source>le document n&apos;est pas un objet JSON</source>
        <translation>the document is not a JSON object</translation>
    </message>
    <message>
        <source>Flux de mise à jour trop volumineux (plus de 1 Mio)&#xa0;: vérifie VANTROVE_UPDATE_FEED_URL.</source>
        <translation>Update feed too large (more than 1 MiB): check VANTROVE_UPDATE_FEED_URL.</translation>
    </message>
    <message>
        <source>Le serveur des mises à jour a répondu par une redirection vers %1 (HTTP %2), refusée&#xa0;: un proxy ou un portail captif intercepte peut-être les échanges.</source>
        <translation>The update server answered with a redirect to %1 (HTTP %2), refused: a proxy or a captive portal may be intercepting the exchanges.</translation>
    </message>
    <message>
        <source>Le serveur des mises à jour est indisponible (HTTP %1)&#xa0;: réessaie plus tard.</source>
        <translation>The update server is unavailable (HTTP %1): try again later.</translation>
    </message>
    <message>
        <source>Le serveur des mises à jour refuse la demande du flux (HTTP %1)&#xa0;: vérifie VANTROVE_UPDATE_FEED_URL, sinon réessaie plus tard.</source>
        <translation>The update server refuses the feed request (HTTP %1): check VANTROVE_UPDATE_FEED_URL, otherwise try again later.</translation>
    </message>
</context>
<context>
    <name>UpdateInstaller</name>
    <message>
        <source>Espace disque insuffisant dans %1</source>
        <translation>Not enough disk space in %1</translation>
    </message>
    <message>
        <source>&#xa0;: la mise à jour a besoin de %1 Mo, il en reste %2</source>
        <translation>: the update needs %1 MB, %2 left</translation>
    </message>
    <message>
        <source>&#x202f;; libère de la place sur ce disque, puis relance la mise à jour</source>
        <translation>; free some space on this disk, then start the update again</translation>
    </message>
    <message>
        <source>échec %1 code %2</source>
        <translation>failure %1 code %2</translation>
    </message>
    <message>
        <source>la nouvelle version ne démarre pas&#xa0;: bin/vantrove-cli --version</source>
        <translation>the new version does not start: bin/vantrove-cli --version</translation>
    </message>
    <message>
        <source>la nouvelle version annonce «&#xa0;%1&#xa0;» au lieu de «&#xa0;%2&#xa0;»</source>
        <translation>the new version announces “%1” instead of “%2”</translation>
    </message>
    <message>
        <source>Impossible de lancer /bin/bash&#xa0;: %1</source>
        <translation>Cannot start /bin/bash: %1</translation>
    </message>
    <message>
        <source>Impossible de lancer /bin/bash (setsid)</source>
        <translation>Cannot start /bin/bash (setsid)</translation>
    </message>
    <message>
        <source>Écriture de %1 impossible (%2)</source>
        <translation>Cannot write %1 (%2)</translation>
    </message>
    <message>
        <source>numéro de version invalide</source>
        <translation>invalid version number</translation>
    </message>
    <message>
        <source>Impossible de créer le dossier de travail %1 (%2)&#xa0;: le dossier de l&apos;installation doit être modifiable et avoir de la place</source>
        <translation>Cannot create the work folder %1 (%2): the installation&apos;s folder must be writable and have space</translation>
    </message>
    <message>
        <source>Impossible de verrouiller le dossier de travail %1</source>
        <translation>Cannot lock the work folder %1</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
